// The checks of every argument before anything is sent, with the words of
// docs/bindings.md that every binding and the utility use; the shared case
// table (tests/bindings/cases.json) holds them.
using System;
using System.Collections.Generic;

namespace Prncfg
{
    internal static class Arguments
    {
        internal const int DefaultTimeoutMs = 2000;
        internal const int MaxTimeoutMs = 600000;

        // A near miss (a letter or two off, or only the case) is most likely a slip.
        private const int MaxSuggestionDistance = 2;

        internal static int Timeout(int timeoutMs, string parameter)
        {
            if (timeoutMs < 1 || timeoutMs > MaxTimeoutMs)
            {
                throw new ArgumentOutOfRangeException(
                    parameter, timeoutMs,
                    "The timeout must be between 1 and " + MaxTimeoutMs + " milliseconds, not " + timeoutMs + ".");
            }
            return timeoutMs;
        }

        internal static void SwitchNumber(int number, string parameter)
        {
            if (number < 1 || number > 255)
            {
                throw new ArgumentOutOfRangeException(
                    parameter, number, "Switch " + number + ": the switch number must be between 1 and 255.");
            }
        }

        // The switches to read: 1 to 8 for none, else each once, in the order given.
        internal static List<int> SwitchesToRead(int[] numbers, string parameter)
        {
            List<int> wanted = new List<int>();
            if (numbers.Length == 0)
            {
                for (int number = 1; number <= 8; ++number)
                {
                    wanted.Add(number);
                }
                return wanted;
            }
            foreach (int number in numbers)
            {
                SwitchNumber(number, parameter);
                if (wanted.Contains(number))
                {
                    throw new ArgumentException("Switch " + number + " is given twice; give it once.", parameter);
                }
                wanted.Add(number);
            }
            return wanted;
        }

        // The bit values 1 to 8 of a write's eight characters, bit 8 first (2 keeps a bit).
        internal static byte[] Bits(int number, string bits, string parameter)
        {
            bool valid = bits != null && bits.Length == 8;
            for (int i = 0; valid && i < 8; ++i)
            {
                valid = bits[i] >= '0' && bits[i] <= '2';
            }
            if (!valid)
            {
                throw new ArgumentException(
                    "Switch " + number + ": " + (bits == null ? "null" : "\"" + bits + "\"") +
                        ": the bits must be 8 characters, bit 8 first, each 0, 1 or 2 (2 leaves the bit as it is).",
                    parameter);
            }
            byte[] values = new byte[8];
            for (int i = 0; i < 8; ++i)
            {
                // Character 0 is bit 8.
                values[7 - i] = (byte)(bits[i] - '0');
            }
            return values;
        }

        internal static OptionRow Option(string name, string parameter)
        {
            if (name == null)
            {
                throw new ArgumentException("An option name cannot be null.", parameter);
            }
            foreach (OptionRow option in NativeTables.Options)
            {
                if (option.Name == name)
                {
                    return option;
                }
            }
            string nearest = NearestOption(name);
            if (nearest != null)
            {
                throw new ArgumentException("'" + name + "' is not a setting; did you mean " + nearest + "?", parameter);
            }
            List<string> names = new List<string>();
            foreach (OptionRow option in NativeTables.Options)
            {
                names.Add(option.Name);
            }
            throw new ArgumentException(
                "'" + name + "' is not a setting; the settings are " + string.Join(", ", names) + ".", parameter);
        }

        // The options to read: all sixteen for none, else each once, in the order given.
        internal static List<OptionRow> OptionsToRead(string[] names, string parameter)
        {
            List<OptionRow> wanted = new List<OptionRow>();
            if (names.Length == 0)
            {
                wanted.AddRange(NativeTables.Options);
                return wanted;
            }
            foreach (string name in names)
            {
                OptionRow option = Option(name, parameter);
                if (wanted.Contains(option))
                {
                    throw new ArgumentException(option.Name + " is given twice; give it once.", parameter);
                }
                wanted.Add(option);
            }
            return wanted;
        }

        // The value an option asks its switch bit to take.
        internal static int BitValue(OptionRow option, bool on)
        {
            return on != option.Inverted ? 1 : 0;
        }

        // Options to write, in the order given. Two options of one bit that
        // ask for different values of it are refused with the utility's
        // words: the library would silently let one of them win.
        internal static List<KeyValuePair<OptionRow, bool>> OptionsToWrite(IDictionary<string, bool> settings,
                                                                           string parameter)
        {
            List<KeyValuePair<OptionRow, bool>> chosen = new List<KeyValuePair<OptionRow, bool>>();
            foreach (KeyValuePair<string, bool> entry in settings)
            {
                OptionRow option = Option(entry.Key, parameter);
                foreach (KeyValuePair<OptionRow, bool> earlier in chosen)
                {
                    if (earlier.Key.Switch == option.Switch && earlier.Key.Bit == option.Bit &&
                        BitValue(earlier.Key, earlier.Value) != BitValue(option, entry.Value))
                    {
                        throw new ArgumentException(
                            earlier.Key.Name + " and " + option.Name + " are the same bit of switch " + option.Switch +
                                " and ask for different values of it; give one of them.",
                            parameter);
                    }
                }
                chosen.Add(new KeyValuePair<OptionRow, bool>(option, entry.Value));
            }
            if (chosen.Count == 0)
            {
                throw new ArgumentException("No setting to write; name at least one.", parameter);
            }
            return chosen;
        }

        // The option nearest to name within two edits, the first of equals; null for none.
        internal static string NearestOption(string name)
        {
            string nearest = null;
            int best = MaxSuggestionDistance + 1;
            foreach (OptionRow option in NativeTables.Options)
            {
                int distance = Distance(name, option.Name);
                if (distance < best)
                {
                    best = distance;
                    nearest = option.Name;
                }
            }
            return nearest;
        }

        // Edits (insert, delete, change, ignoring case) from a to b.
        private static int Distance(string a, string b)
        {
            a = a.ToLowerInvariant();
            b = b.ToLowerInvariant();
            int[] row = new int[b.Length + 1];
            for (int j = 0; j <= b.Length; ++j)
            {
                row[j] = j;
            }
            for (int i = 1; i <= a.Length; ++i)
            {
                int diagonal = row[0];
                row[0] = i;
                for (int j = 1; j <= b.Length; ++j)
                {
                    int above = row[j];
                    row[j] = Math.Min(Math.Min(row[j] + 1, row[j - 1] + 1), diagonal + (a[i - 1] == b[j - 1] ? 0 : 1));
                    diagonal = above;
                }
            }
            return row[b.Length];
        }
    }
}
