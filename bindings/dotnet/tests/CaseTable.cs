// The bindings' shared case table (tests/bindings/cases.json) through the
// .NET binding: each case on a fresh printer opened by URI (the virtual
// printer in the process, with the case's faults), and each refusal again
// over a port of the program's own that records every call, to show that
// nothing reached the port. Cases of the kind "type" are the compiler's to
// refuse here and are skipped. The JSON is read with the runtime's own
// reader (JsonReaderWriterFactory), which keeps the order of an object.
using System;
using System.Collections.Generic;
using System.IO;
using System.Linq;
using System.Runtime.Serialization.Json;
using System.Xml;
using System.Xml.Linq;

namespace Prncfg.Tests
{
    internal static class CaseTable
    {
        private sealed class RecordingPort : IPrinterPort
        {
            internal int Calls;

            public int Read(byte[] buffer, int timeoutMs)
            {
                ++Calls;
                return 0;
            }

            public int Write(byte[] data, int length, int timeoutMs)
            {
                ++Calls;
                return length;
            }
        }

        internal static IEnumerable<KeyValuePair<string, Action>> Cases(string file)
        {
            XElement root;
            using (XmlDictionaryReader reader = JsonReaderWriterFactory.CreateJsonReader(
                       File.ReadAllBytes(file), XmlDictionaryReaderQuotas.Max))
            {
                root = XElement.Load(reader);
            }
            foreach (XElement table in root.Element("cases").Elements())
            {
                XElement entry = table;
                string id = Text(Member(entry, "id"));
                XElement expect = Member(entry, "expect");
                if (Text(Member(expect, "refused")) == "type")
                {
                    continue;
                }
                yield return new KeyValuePair<string, Action>("case " + id, () => RunCase(entry, id, null));
                string[] flags = SimFlags(Text(Member(entry, "port")) ?? "sim:");
                if (Text(Member(entry, "call")) != "open" && flags != null)
                {
                    yield return new KeyValuePair<string, Action>("case " + id + " over tcp", () =>
                    {
                        using (SimProcess sim = new SimProcess(flags))
                        {
                            RunCase(entry, id + " over tcp", sim.Uri);
                        }
                    });
                }
                if (Member(expect, "refused") != null)
                {
                    yield return new KeyValuePair<string, Action>("case " + id + " sends nothing",
                                                                  () => RunRefusalOnRecordingPort(entry, id));
                }
            }
        }

        // prncfg-sim's options for the faults of a sim: URI; null where they
        // differ: a busy printer cannot be told over a line (it leaves the
        // host's bytes unread instead of answering busy).
        private static string[] SimFlags(string uri)
        {
            int query = uri.IndexOf('?');
            List<string> flags = new List<string>();
            foreach (string option in query < 0 ? new string[0] : uri.Substring(query + 1).Split('&'))
            {
                string[] parts = option.Split(new[] { '=' }, 2);
                if (parts[0].StartsWith("busy"))
                {
                    return null;
                }
                flags.Add("--" + (parts[0] == "noack" ? "no-ack" : parts[0]));
                if (parts.Length == 2)
                {
                    flags.Add(parts[1]);
                }
            }
            return flags.ToArray();
        }

        // uri: where to reach the printer instead of the case's sim: port.
        private static void RunCase(XElement entry, string id, string uri)
        {
            if (Text(Member(entry, "call")) == "open")
            {
                Expect(Member(entry, "expect"), id, () =>
                {
                    Printer.Open(Text(Items(Member(entry, "args")).First()), Option(entry, "timeoutMs", 2000)).Dispose();
                    return "null";
                });
                return;
            }
            string port = uri ?? Text(Member(entry, "port")) ?? "sim:";
            // A case's timeout is how long a printer may take to answer:
            // scaled to the machine, as the table's format says.
            XElement timeout = Member(entry, "timeoutMs");
            using (Printer printer = Printer.Open(port, timeout == null ? 2000 : (int)(Number(timeout) * TimeScale())))
            {
                Expect(Member(entry, "expect"), id, () => Call(printer, entry));
                XElement then = Member(entry, "then");
                int step = 0;
                foreach (XElement next in then == null ? Enumerable.Empty<XElement>() : Items(then))
                {
                    XElement current = next;
                    ++step;
                    Expect(Member(current, "expect"), id + " then " + step, () => Call(printer, current));
                }
            }
        }

        // PRNCFG_TEST_TIME_SCALE, a number from 1 to 100, as the C++ tests read it.
        private static double TimeScale()
        {
            double scale;
            string text = Environment.GetEnvironmentVariable("PRNCFG_TEST_TIME_SCALE");
            if (!double.TryParse(text, System.Globalization.NumberStyles.Float,
                                 System.Globalization.CultureInfo.InvariantCulture, out scale))
            {
                return 1;
            }
            return Math.Min(Math.Max(scale, 1), 100);
        }

        private static void RunRefusalOnRecordingPort(XElement entry, string id)
        {
            RecordingPort port = new RecordingPort();
            if (Text(Member(entry, "call")) == "open")
            {
                if (Member(Member(entry, "options"), "timeoutMs") != null)
                {
                    Expect(Member(entry, "expect"), id, () =>
                    {
                        Printer.Open(port, Option(entry, "timeoutMs", 2000)).Dispose();
                        return "null";
                    });
                }
            }
            else
            {
                using (Printer printer = Printer.Open(port))
                {
                    Expect(Member(entry, "expect"), id, () => Call(printer, entry));
                }
            }
            Check.Equal(0, port.Calls, id + ": calls of the port");
        }

        // The call of a case or a step: its result as text for comparison.
        private static string Call(Printer printer, XElement step)
        {
            List<XElement> args = Items(Member(step, "args")).ToList();
            switch (Text(Member(step, "call")))
            {
                case "readSwitches":
                    return Switches(printer.ReadSwitches(args.Count == 0 ? new int[0] : Items(args[0]).Select(Number).ToArray()));
                case "getSettings":
                    return Options(printer.GetSettings(args.Count == 0 ? new string[0] : Items(args[0]).Select(Text).ToArray()));
                case "writeSwitches":
                {
                    Dictionary<int, string> switches = new Dictionary<int, string>();
                    foreach (XElement member in Members(args[0]))
                    {
                        switches.Add(int.Parse(Key(member)), Text(member));
                    }
                    printer.WriteSwitches(switches, verify: Option(step, "verify", true));
                    return "null";
                }
                case "setSettings":
                {
                    Dictionary<string, bool> settings = new Dictionary<string, bool>();
                    foreach (XElement member in Members(args[0]))
                    {
                        settings.Add(Key(member), Boolean(member));
                    }
                    printer.SetSettings(settings, Option(step, "skipEnter", false), Option(step, "skipExit", false),
                                        Option(step, "verify", true));
                    return "null";
                }
                default:
                    throw new CheckFailed("unknown call " + Text(Member(step, "call")));
            }
        }

        private static void Expect(XElement expect, string id, Func<string> run)
        {
            XElement result = Member(expect, "result");
            if (result != null)
            {
                string wanted = Type(result) == "null" ? "null"
                                : Members(result).Any(m => Type(m) == "boolean") ? Options(ToOptions(result))
                                : Switches(ToSwitches(result));
                Check.Equal(wanted, run(), id + ": result");
                return;
            }
            XElement refused = Member(expect, "refused");
            if (refused != null)
            {
                Exception thrown = Catch(run);
                Type wantedType = Text(refused) == "range" ? typeof(ArgumentOutOfRangeException) : typeof(ArgumentException);
                Check.Equal(wantedType, thrown == null ? null : thrown.GetType(),
                            id + ": refused (" + (thrown == null ? "nothing thrown" : thrown.Message) + ")");
                string words = Text(Member(expect, "message")) ?? "";
                Check.True(thrown.Message.Contains(words), id + ": '" + thrown.Message + "' holds '" + words + "'");
                return;
            }
            XElement error = Member(expect, "error");
            Exception e = Catch(run);
            string kind = Text(Member(error, "kind"));
            Type kindType = kind == "readback" ? typeof(PrncfgReadBackException)
                            : kind == "port" ? typeof(PrncfgPortException) : typeof(PrncfgException);
            Check.Equal(kindType, e == null ? null : e.GetType(), id + ": error (" + (e == null ? "none" : e.Message) + ")");
            PrncfgPortException portError = e as PrncfgPortException;
            PrncfgException printerError = e as PrncfgException;
            foreach (XElement member in Members(error))
            {
                string key = Key(member);
                switch (key)
                {
                    case "kind":
                        break;
                    case "code":
                        Check.Equal(Type(member) == "null" ? 0 : Number(member),
                                    portError != null ? portError.Code : printerError.Code, id + ": code");
                        break;
                    case "name":
                        Check.Equal(Text(member), portError != null ? portError.Name : printerError.Name, id + ": name");
                        break;
                    case "meaning":
                        Check.Equal(Text(member), printerError.Meaning, id + ": Meaning");
                        break;
                    case "mayHaveChanged":
                        Check.Equal(Boolean(member), printerError.MayHaveChanged, id + ": MayHaveChanged");
                        break;
                    case "mayBeInUserSettingMode":
                        Check.Equal(Boolean(member), printerError.MayBeInUserSettingMode, id + ": MayBeInUserSettingMode");
                        break;
                    case "partial":
                        Check.Equal(Switches(ToSwitches(member)), Switches(printerError.Partial), id + ": Partial");
                        break;
                    case "switch":
                        Check.Equal(Number(member), ((PrncfgReadBackException)e).Switch, id + ": Switch");
                        break;
                    case "sent":
                        Check.Equal(Text(member), ((PrncfgReadBackException)e).Sent, id + ": Sent");
                        break;
                    case "held":
                        Check.Equal(Text(member), ((PrncfgReadBackException)e).Held, id + ": Held");
                        break;
                    case "message":
                        Check.True(e.Message.Contains(Text(member)), id + ": '" + e.Message + "' holds '" + Text(member) + "'");
                        break;
                    default:
                        throw new CheckFailed(id + ": unknown key " + key + " in error");
                }
            }
        }

        private static Exception Catch(Func<string> run)
        {
            try
            {
                run();
                return null;
            }
            catch (Exception e)
            {
                return e;
            }
        }

        // Switch results are compared as maps: in switch order.
        private static string Switches(IDictionary<int, string> switches)
        {
            return string.Join(" ", switches.OrderBy(e => e.Key).Select(e => e.Key + "=" + e.Value));
        }

        // Option results in the order given.
        private static string Options(IDictionary<string, bool> options)
        {
            return string.Join(" ", options.Select(e => e.Key + "=" + (e.Value ? "true" : "false")));
        }

        private static IDictionary<int, string> ToSwitches(XElement table)
        {
            Dictionary<int, string> switches = new Dictionary<int, string>();
            foreach (XElement member in Members(table))
            {
                switches.Add(int.Parse(Key(member)), Text(member));
            }
            return switches;
        }

        private static IDictionary<string, bool> ToOptions(XElement table)
        {
            // A Dictionary that is only added to enumerates in the order of
            // adding, as the binding's own results do.
            Dictionary<string, bool> options = new Dictionary<string, bool>();
            foreach (XElement member in Members(table))
            {
                options.Add(Key(member), Boolean(member));
            }
            return options;
        }

        // The JSON reader's XML: an object's members are elements named by
        // their key, or "item" with the key in an attribute when the key is
        // no XML name ("5"); every element says its JSON type.
        private static XElement Member(XElement table, string key)
        {
            return table == null ? null : Members(table).FirstOrDefault(m => Key(m) == key);
        }

        private static IEnumerable<XElement> Members(XElement table)
        {
            return table.Elements();
        }

        private static IEnumerable<XElement> Items(XElement array)
        {
            return array.Elements();
        }

        private static string Key(XElement member)
        {
            XAttribute item = member.Attribute("item");
            return item != null ? item.Value : member.Name.LocalName;
        }

        private static string Type(XElement value)
        {
            XAttribute type = value.Attribute("type");
            return type == null ? "string" : type.Value;
        }

        private static string Text(XElement value)
        {
            return value == null ? null : value.Value;
        }

        private static int Number(XElement value)
        {
            return int.Parse(value.Value, System.Globalization.CultureInfo.InvariantCulture);
        }

        private static bool Boolean(XElement value)
        {
            return value.Value == "true";
        }

        private static T Option<T>(XElement step, string name, T fallback)
        {
            XElement option = Member(Member(step, "options"), name);
            if (option == null)
            {
                return fallback;
            }
            return (T)Convert.ChangeType(typeof(T) == typeof(bool) ? (object)Boolean(option) : Number(option), typeof(T));
        }
    }
}
