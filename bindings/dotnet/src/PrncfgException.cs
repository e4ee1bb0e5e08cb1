using System;

namespace Prncfg
{
    /// <summary>
    /// A printer operation failed: libprncfg returned a negative result code.
    /// <see cref="Code"/> is the code (compare it with the constants of
    /// <see cref="Results"/>), <see cref="Name"/> and <see cref="Meaning"/>
    /// are the library's own name and one-line meaning for it.
    /// </summary>
    public class PrncfgException : Exception
    {
        /// <summary>Makes the exception for a result code, with its name and meaning from the library's table.</summary>
        /// <param name="code">The negative result code.</param>
        public PrncfgException(int code) : this(code, Describe(code)) { }

        private PrncfgException(int code, ResultRow row)
            : base(row.Meaning + " (" + row.Name + ", " + code + ").")
        {
            Code = code;
            Name = row.Name;
            Meaning = row.Meaning;
        }

        /// <summary>The result code, for example <see cref="Results.NoResponse"/> (-64).</summary>
        public int Code { get; private set; }

        /// <summary>The code's name in prncfg.h, for example "PRNCFG_ERR_NO_RESPONSE"; "unknown" for a value the library never returns.</summary>
        public string Name { get; private set; }

        /// <summary>One line saying what the code means, for example "The printer did not answer".</summary>
        public string Meaning { get; private set; }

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
}
