// Written by bindings/generate/emit.py from bindings/tables.json. Do not edit:
// after a change to the headers run
// `cmake --build BUILD --target prncfg_binding_tables`.
namespace Prncfg
{
    /// <summary>The result codes of libprncfg, as its header names them.</summary>
    public static class Results
    {
        /// <summary>PRNCFG_OK (1): Done.</summary>
        public const int Ok = 1;

        /// <summary>PRNCFG_ERR_NO_RESPONSE (-64): The printer did not answer.</summary>
        public const int NoResponse = -64;

        /// <summary>PRNCFG_ERR_PRINTER (-50): The printer did not do what was asked: it stayed busy or did not acknowledge user setting mode.</summary>
        public const int Printer = -50;

        /// <summary>PRNCFG_ERR_BAD_RESPONSE (-9991): The printer's reply did not hold the switch state.</summary>
        public const int BadResponse = -9991;

        /// <summary>PRNCFG_ERR_PORT (-60): The port failed while talking to the printer.</summary>
        public const int Port = -60;

        /// <summary>PRNCFG_ERR_PORT_CLOSED (-9999): The port is not open or reported a status the library does not know.</summary>
        public const int PortClosed = -9999;

        /// <summary>PRNCFG_ERR_MEMORY (-45): The library ran out of memory.</summary>
        public const int Memory = -45;

        /// <summary>PRNCFG_ERR_TOO_MANY_RECORDS (-9992): Too many switches for one set command; at most 7281 fit.</summary>
        public const int TooManyRecords = -9992;

        /// <summary>PRNCFG_ERR_NOT_BUILT (-9997): A printer command could not be made; switch numbers run from 1 to 255.</summary>
        public const int NotBuilt = -9997;

        /// <summary>PRNCFG_ERR_PARAMETER (-25): A count, array or record is unusable, or selects nothing.</summary>
        public const int Parameter = -25;

        /// <summary>PRNCFG_ERR_UNSUPPORTED (-9995): The library has no command for this request.</summary>
        public const int Unsupported = -9995;

        /// <summary>PRNCFG_ERR_ARGUMENT (-9998): The library was called without a handle or argument it needs.</summary>
        public const int Argument = -9998;

        /// <summary>PRNCFG_ERR_BUFFER_TOO_SMALL (-22): A printer command did not fit its buffer.</summary>
        public const int BufferTooSmall = -22;

        /// <summary>PRNCFG_ERR_NO_SWITCH_LENGTH (-24): No length is known for a memory switch command.</summary>
        public const int NoSwitchLength = -24;

        /// <summary>PRNCFG_ERR_BUILD_RESERVED (-7): An encoder reported a status that no encoder returns.</summary>
        public const int BuildReserved = -7;
    }

    /// <summary>The results of opening a port, as libprncfg-port's header names them.</summary>
    public static class PortResults
    {
        /// <summary>PRNCFG_PORT_ERR_ARGUMENT (-2001): A required argument is NULL, or *port is not NULL.</summary>
        public const int Argument = -2001;

        /// <summary>PRNCFG_PORT_ERR_URI (-2002): The URI is malformed: unknown kind, bad option or value, a control character, or a kind this system lacks (usblp: on Windows).</summary>
        public const int Uri = -2002;

        /// <summary>PRNCFG_PORT_ERR_NOT_FOUND (-2003): No such device node or host.</summary>
        public const int NotFound = -2003;

        /// <summary>PRNCFG_PORT_ERR_REFUSED (-2004): The device or the virtual printer's state file is in use, or the host refused the connection.</summary>
        public const int Refused = -2004;

        /// <summary>PRNCFG_PORT_ERR_PERMISSION (-2005): The system denied access to the device or file.</summary>
        public const int Permission = -2005;

        /// <summary>PRNCFG_PORT_ERR_TOO_MANY (-2006): PRNCFG_PORT_MAX_OPEN ports are open in this process.</summary>
        public const int TooMany = -2006;

        /// <summary>PRNCFG_PORT_ERR_OPEN (-2007): The port could not be opened for another reason.</summary>
        public const int Open = -2007;

        /// <summary>PRNCFG_PORT_ERR_MEMORY (-2008): Memory was not obtained.</summary>
        public const int Memory = -2008;
    }

    internal static class NativeTables
    {
        internal const int SwitchRecordSize = 9;
        internal const int MaxSetRecords = 7281;
        internal const int SettingSize = 72;
        internal const int SelectMaskOffset = 40;
        internal const int SkipEnterOffset = 44;
        internal const int SkipExitOffset = 45;

        // PortInterface, in pointer-sized words.
        internal const int PortWords = 34;
        internal const int PortHandleWord = 0;
        internal const int PortReadWord = 9;
        internal const int PortWriteWord = 10;
        internal const int PortWriteCheckWord = 13;
        internal const int PortPrepareHookWord = 33;

        // Name, selection bit, switch, bit, inverted, offset in PrinterSetting, in the
        // order the command reference lists them.
        internal static readonly OptionRow[] Options =
        {
            new OptionRow("switch1Bit1", 0x01000000u, 1, 1, false, 24),
            new OptionRow("switch1Bit5", 0x02000000u, 1, 5, false, 28),
            new OptionRow("switch5Bit1Inverted", 0x00000010u, 5, 1, true, 48),
            new OptionRow("switch5Bit3", 0x00000001u, 5, 3, false, 0),
            new OptionRow("switch5Bit4", 0x00000002u, 5, 4, false, 4),
            new OptionRow("switch6Bit1", 0x00000100u, 6, 1, false, 8),
            new OptionRow("switch6Bit1Alt", 0x00100000u, 6, 1, false, 20),
            new OptionRow("switch8Bit1", 0x00000020u, 8, 1, false, 52),
            new OptionRow("switch8Bit1Inverted", 0x04000000u, 8, 1, true, 32),
            new OptionRow("switch8Bit2", 0x00000040u, 8, 2, false, 56),
            new OptionRow("switch8Bit3", 0x00010000u, 8, 3, false, 12),
            new OptionRow("switch8Bit4", 0x00000080u, 8, 4, false, 60),
            new OptionRow("switch8Bit5", 0x00000004u, 8, 5, false, 64),
            new OptionRow("switch8Bit6Inverted", 0x00000008u, 8, 6, true, 68),
            new OptionRow("switch8Bit8", 0x08000000u, 8, 8, false, 36),
            new OptionRow("switch8Bit8Inverted", 0x00020000u, 8, 8, true, 16),
        };

        internal const string UnknownName = "unknown";
        internal const string UnknownMeaning = "Not a result code of this library";

        // Code, name, meaning.
        internal static readonly ResultRow[] Results =
        {
            new ResultRow(1, "PRNCFG_OK", "Done"),
            new ResultRow(-64, "PRNCFG_ERR_NO_RESPONSE", "The printer did not answer"),
            new ResultRow(-50, "PRNCFG_ERR_PRINTER", "The printer did not do what was asked: it stayed busy or did not acknowledge user setting mode"),
            new ResultRow(-9991, "PRNCFG_ERR_BAD_RESPONSE", "The printer's reply did not hold the switch state"),
            new ResultRow(-60, "PRNCFG_ERR_PORT", "The port failed while talking to the printer"),
            new ResultRow(-9999, "PRNCFG_ERR_PORT_CLOSED", "The port is not open or reported a status the library does not know"),
            new ResultRow(-45, "PRNCFG_ERR_MEMORY", "The library ran out of memory"),
            new ResultRow(-9992, "PRNCFG_ERR_TOO_MANY_RECORDS", "Too many switches for one set command; at most 7281 fit"),
            new ResultRow(-9997, "PRNCFG_ERR_NOT_BUILT", "A printer command could not be made; switch numbers run from 1 to 255"),
            new ResultRow(-25, "PRNCFG_ERR_PARAMETER", "A count, array or record is unusable, or selects nothing"),
            new ResultRow(-9995, "PRNCFG_ERR_UNSUPPORTED", "The library has no command for this request"),
            new ResultRow(-9998, "PRNCFG_ERR_ARGUMENT", "The library was called without a handle or argument it needs"),
            new ResultRow(-22, "PRNCFG_ERR_BUFFER_TOO_SMALL", "A printer command did not fit its buffer"),
            new ResultRow(-24, "PRNCFG_ERR_NO_SWITCH_LENGTH", "No length is known for a memory switch command"),
            new ResultRow(-7, "PRNCFG_ERR_BUILD_RESERVED", "An encoder reported a status that no encoder returns"),
        };

        // Port results: code, name, meaning.
        internal static readonly ResultRow[] PortResults =
        {
            new ResultRow(-2001, "PRNCFG_PORT_ERR_ARGUMENT", "A required argument is NULL, or *port is not NULL"),
            new ResultRow(-2002, "PRNCFG_PORT_ERR_URI", "The URI is malformed: unknown kind, bad option or value, a control character, or a kind this system lacks (usblp: on Windows)"),
            new ResultRow(-2003, "PRNCFG_PORT_ERR_NOT_FOUND", "No such device node or host"),
            new ResultRow(-2004, "PRNCFG_PORT_ERR_REFUSED", "The device or the virtual printer's state file is in use, or the host refused the connection"),
            new ResultRow(-2005, "PRNCFG_PORT_ERR_PERMISSION", "The system denied access to the device or file"),
            new ResultRow(-2006, "PRNCFG_PORT_ERR_TOO_MANY", "PRNCFG_PORT_MAX_OPEN ports are open in this process"),
            new ResultRow(-2007, "PRNCFG_PORT_ERR_OPEN", "The port could not be opened for another reason"),
            new ResultRow(-2008, "PRNCFG_PORT_ERR_MEMORY", "Memory was not obtained"),
        };
    }
}
