// The row types of the generated NativeTables.
namespace Prncfg
{
    /// <summary>One of the sixteen options of the printer-setting record.</summary>
    internal sealed class OptionRow
    {
        internal readonly string Name;
        internal readonly uint SelectBit;
        internal readonly int Switch;
        internal readonly int Bit;
        internal readonly bool Inverted;
        internal readonly int Offset;

        internal OptionRow(string name, uint selectBit, int switchNumber, int bit, bool inverted,
                           int offset)
        {
            Name = name;
            SelectBit = selectBit;
            Switch = switchNumber;
            Bit = bit;
            Inverted = inverted;
            Offset = offset;
        }
    }

    /// <summary>A result code of libprncfg with its name and meaning.</summary>
    internal sealed class ResultRow
    {
        internal readonly int Code;
        internal readonly string Name;
        internal readonly string Meaning;

        internal ResultRow(int code, string name, string meaning)
        {
            Code = code;
            Name = name;
            Meaning = meaning;
        }
    }
}
