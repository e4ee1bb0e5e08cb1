using System;
using System.Collections.Generic;
using System.Collections.ObjectModel;

namespace Prncfg
{
    /// <summary>
    /// A call of libprncfg that failed: its result code with the code's name
    /// and meaning from the library's result table, and what the failure may
    /// have left behind.
    /// </summary>
    public class PrncfgException : Exception
    {
        private static readonly IDictionary<int, string> None =
            new ReadOnlyDictionary<int, string>(new Dictionary<int, string>());

        /// <summary>An exception for the result code, worded from the result table.</summary>
        /// <param name="code">A result of libprncfg, for example <see cref="Results.NoResponse"/>.</param>
        public PrncfgException(int code) : this(code, Describe(code), false, null, false, false, null, null) { }

        internal PrncfgException(int code, bool read, string detail, bool mayHaveChanged, bool mayBeInUserSettingMode,
                                 IDictionary<int, string> partial, Exception inner)
            : this(code, Describe(code), read, detail, mayHaveChanged, mayBeInUserSettingMode, partial, inner) { }

        // A read-back that found other bits: no result code, the utility's name "readback".
        internal PrncfgException(string message)
            : base(message)
        {
            Code = 0;
            Name = "readback";
            Meaning = "The printer did not take the write";
            MayHaveChanged = true;
            Partial = None;
        }

        private PrncfgException(int code, ResultRow row, bool read, string detail, bool mayHaveChanged,
                                bool mayBeInUserSettingMode, IDictionary<int, string> partial, Exception inner)
            : base(Compose(code, row, read, detail, mayBeInUserSettingMode), inner)
        {
            Code = code;
            Name = row.Name;
            Meaning = row.Meaning;
            MayHaveChanged = mayHaveChanged;
            MayBeInUserSettingMode = mayBeInUserSettingMode;
            Partial = partial == null ? None : new ReadOnlyDictionary<int, string>(new Dictionary<int, string>(partial));
        }

        /// <summary>The result code, for example <see cref="Results.NoResponse"/> (-64); 0 for a
        /// <see cref="PrncfgReadBackException"/>.</summary>
        public int Code { get; private set; }

        /// <summary>The code's name in prncfg.h, for example <c>PRNCFG_ERR_NO_RESPONSE</c>;
        /// <c>readback</c> for a <see cref="PrncfgReadBackException"/>.</summary>
        public string Name { get; private set; }

        /// <summary>One line saying what the code means.</summary>
        public string Meaning { get; private set; }

        /// <summary>
        /// True when the failure came after the printer had acknowledged user
        /// setting mode (the set command may have been sent), or in a write's
        /// read-back: the printer's switches may have changed.
        /// </summary>
        public bool MayHaveChanged { get; private set; }

        /// <summary>
        /// True when a write failed between entering and ending user setting
        /// mode: the printer may need switching off and on before it prints.
        /// </summary>
        public bool MayBeInUserSettingMode { get; private set; }

        /// <summary>The switches read before a read stopped, number to bits; empty when none was.</summary>
        public IDictionary<int, string> Partial { get; private set; }

        private static string Compose(int code, ResultRow row, bool read, string detail, bool mayBeInUserSettingMode)
        {
            // The table's meaning of -50 covers both ways a write is refused;
            // a read has only the one.
            string meaning = read && code == Results.Printer
                                 ? "The printer did not take the read request: it stayed busy"
                                 : row.Meaning;
            string text = meaning + " (" + row.Name + ", " + code + ").";
            if (!string.IsNullOrEmpty(detail))
            {
                text += " " + detail;
            }
            if (mayBeInUserSettingMode)
            {
                text += " The printer may still be in user setting mode; switch it off and on before using it.";
            }
            return text;
        }

        private static ResultRow Describe(int code)
        {
            foreach (ResultRow row in NativeTables.Results)
            {
                if (row.Code == code)
                {
                    return row;
                }
            }
            return new ResultRow(code, NativeTables.UnknownName, NativeTables.UnknownMeaning);
        }
    }

    /// <summary>
    /// A write was sent, but read back, the printer does not hold the bits
    /// sent. <see cref="PrncfgException.Code"/> is 0 and
    /// <see cref="PrncfgException.Name"/> <c>readback</c>;
    /// <see cref="PrncfgException.MayHaveChanged"/> is true.
    /// </summary>
    public class PrncfgReadBackException : PrncfgException
    {
        internal PrncfgReadBackException(string message, int switchNumber, string sent, string held)
            : base(message)
        {
            Switch = switchNumber;
            Sent = sent;
            Held = held;
        }

        /// <summary>The first switch that does not hold what was sent.</summary>
        public int Switch { get; private set; }

        /// <summary>The bits sent to it, bit 8 first, <c>2</c> where a bit was left as it was.</summary>
        public string Sent { get; private set; }

        /// <summary>The bits it holds, bit 8 first.</summary>
        public string Held { get; private set; }
    }
}
