// Memory switch records in the utility's notation: a switch number 1 to 255
// and its bits as eight characters, bit 8 first, each 0, 1 or (for a write)
// 2 to leave the bit as it is.
using System;

namespace Prncfg
{
    internal static class SwitchText
    {
        private const int BitCount = 8;

        internal static void CheckNumber(int number, string parameter)
        {
            if (number < 1 || number > 255)
            {
                throw new ArgumentOutOfRangeException(
                    parameter, number, "Switch numbers run from 1 to 255; " + number + " is none.");
            }
        }

        // The record at records[offset]: byte 0 the number, bytes 1 to 8 bits 1 to 8.
        internal static void Store(byte[] records, int offset, int number, string bits,
                                   string parameter)
        {
            CheckNumber(number, parameter);
            if (bits == null || bits.Length != BitCount || !AllKeepable(bits))
            {
                throw new ArgumentException(
                    "Switch " + number + ": the bits must be 8 characters 0, 1 or 2 (keep), bit 8 first, not " +
                        (bits == null ? "null" : "\"" + bits + "\"") + ".",
                    parameter);
            }
            records[offset] = (byte)number;
            for (int i = 0; i < BitCount; ++i)
            {
                // Character 0 is bit 8, stored last.
                records[offset + BitCount - i] = (byte)(bits[i] - '0');
            }
        }

        internal static string Format(byte[] records, int offset)
        {
            char[] text = new char[BitCount];
            for (int i = 0; i < BitCount; ++i)
            {
                text[i] = (char)('0' + records[offset + BitCount - i]);
            }
            return new string(text);
        }

        private static bool AllKeepable(string bits)
        {
            foreach (char c in bits)
            {
                if (c < '0' || c > '2')
                {
                    return false;
                }
            }
            return true;
        }
    }
}
