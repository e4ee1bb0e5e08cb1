// The library's PrinterSetting record as bytes, laid out from the generated
// sizes and offsets: the option members are 32-bit values in the machine's
// byte order, as is the selection mask.
using System;

namespace Prncfg
{
    internal sealed class SettingRecord
    {
        internal readonly byte[] Bytes = new byte[NativeTables.SettingSize];

        internal void Select(OptionRow option)
        {
            WriteWord(NativeTables.SelectMaskOffset, ReadWord(NativeTables.SelectMaskOffset) | option.SelectBit);
        }

        internal void Set(OptionRow option, bool on)
        {
            Select(option);
            WriteWord(option.Offset, on ? 1u : 0u);
        }

        internal bool Get(OptionRow option)
        {
            return ReadWord(option.Offset) != 0;
        }

        internal void SkipModeCommands(bool skipEnter, bool skipExit)
        {
            Bytes[NativeTables.SkipEnterOffset] = (byte)(skipEnter ? 1 : 0);
            Bytes[NativeTables.SkipExitOffset] = (byte)(skipExit ? 1 : 0);
        }

        private uint ReadWord(int offset)
        {
            return BitConverter.ToUInt32(Bytes, offset);
        }

        private void WriteWord(int offset, uint value)
        {
            Buffer.BlockCopy(BitConverter.GetBytes(value), 0, Bytes, offset, sizeof(uint));
        }
    }
}
