// Prncfg.Printer against real prncfg-sim processes over TCP and against the
// in-process sim: port, through libprncfg and libprncfg-port.
using System;
using System.Collections.Generic;
using System.IO;
using System.Linq;
using System.Net;
using System.Net.Sockets;
using System.Diagnostics;
using System.Runtime.CompilerServices;
using System.Threading;

namespace Prncfg.Tests
{
    internal static class PrinterTests
    {
        private static string folder;

        private static int Main(string[] args)
        {
            if (args.Length == 2 && args[0] == "--probe")
            {
                return Probe(args[1]);
            }
            folder = Path.Combine(Path.GetTempPath(), "prncfg-dotnet-" + Guid.NewGuid().ToString("N"));
            Directory.CreateDirectory(folder);
            try
            {
                List<KeyValuePair<string, Action>> cases = new List<KeyValuePair<string, Action>>
                {
                    Case("reads over tcp: and sim:", Reads),
                    Case("writes keep the bits given as 2", WritesWithKeeps),
                    Case("settings read and write their bits", Settings),
                    Case("settings pass skipEnter and skipExit", SettingsModeCommands),
                    Case("the log holds every command answered before the stop", LogOfABurst),
                    Case("progress reports reach the handlers", Progress),
                    Case("a handler's exception comes out of the call", ProgressHandlerThrows),
                    Case("printer failures are PrncfgException", PrinterFailures),
                    Case("ports that cannot be opened are PrncfgPortException", PortFailures),
                    Case("bad arguments are refused before anything is sent", BadArguments),
                    Case("dispose twice, use after dispose", Disposed),
                    Case("a printer not disposed closes its port when collected", ForgottenDispose),
                    Case("two printers on two threads", TwoThreads),
                    Case("one printer shared by two threads", SharedPrinter),
                    Case("a NetworkStream of the program's own", OverNetworkStream),
                    Case("streams that cannot serve are refused", UnfitStreams),
                    Case("an IPrinterPort of the program's own", OverOwnPort),
                    Case("an IPrinterPort that throws is a port failure", ThrowingPort),
                    Case("PRNCFG_LIBRARY and PRNCFG_PORT_LIBRARY name the libraries", LibraryVariables),
                    Case("PrncfgPortException names its result", PortExceptionName),
                };
                cases.AddRange(CaseTable.Cases(Environment.GetEnvironmentVariable("PRNCFG_CASES")));
                return Runner.Run(cases);
            }
            finally
            {
                Directory.Delete(folder, true);
            }
        }

        private static KeyValuePair<string, Action> Case(string name, Action test)
        {
            return new KeyValuePair<string, Action>(name, test);
        }

        private static readonly Dictionary<int, string> Seed = new Dictionary<int, string>
        {
            [1] = "00000000", [5] = "00000100", [8] = "10000001",
        };

        // The same seeded printer both ways: a prncfg-sim process over TCP,
        // and the in-process virtual printer of the sim: port.
        private static void OnEachPort(Action<string> test)
        {
            using (SimProcess sim = new SimProcess("--state", SimProcess.StateFile(folder, Seed)))
            {
                test(sim.Uri);
            }
            test("sim:" + SimProcess.StateFile(folder, Seed));
        }

        private static void Reads()
        {
            OnEachPort(uri =>
            {
                using (Printer printer = Printer.Open(uri))
                {
                    Check.Equal("1=00000000 5=00000100 8=10000001", Check.Entries(printer.ReadSwitches(1, 5, 8)),
                                uri + " read 1 5 8");
                    Check.Equal("8=10000001 5=00000100", Check.Entries(printer.ReadSwitches(8, 5)),
                                uri + " in the order named");
                    Check.Sequence(Enumerable.Range(1, 8), printer.ReadSwitches().Keys, uri + " read with none");
                }
            });
        }

        private static void WritesWithKeeps()
        {
            OnEachPort(uri =>
            {
                using (Printer printer = Printer.Open(uri))
                {
                    printer.WriteSwitches(new Dictionary<int, string> { [8] = "02222220", [5] = "22222122", [2] = "11000011" });
                    Check.Equal("2=11000011 5=00000100 8=00000000", Check.Entries(printer.ReadSwitches(2, 5, 8)),
                                uri + " after write");
                }
                // A new connection sees what the printer keeps, not what the
                // binding remembers.
                using (Printer printer = Printer.Open(uri))
                {
                    Check.Equal("8=00000000", Check.Entries(printer.ReadSwitches(8)), uri + " read again");
                }
            });
        }

        private static void Settings()
        {
            OnEachPort(uri =>
            {
                using (Printer printer = Printer.Open(uri))
                {
                    IDictionary<string, bool> all = printer.GetSettings();
                    Check.Sequence(Printer.OptionNames, all.Keys, uri + " none given reads all sixteen");
                    Check.Equal(16, Printer.OptionNames.Count, "option count");
                    // Switch 5 bit 3 on, bit 1 off; switch 8 bits 8 and 1 on.
                    Check.Equal("switch5Bit3=True switch5Bit1Inverted=True switch8Bit1=True switch8Bit8Inverted=False",
                                Check.Entries(printer.GetSettings("switch5Bit3", "switch5Bit1Inverted", "switch8Bit1",
                                                                  "switch8Bit8Inverted")),
                                uri + " settings from the seeded bits");
                    printer.SetSettings(new Dictionary<string, bool>
                    {
                        ["switch5Bit3"] = false, ["switch5Bit4"] = true, ["switch8Bit1Inverted"] = true,
                        ["switch1Bit5"] = true,
                    });
                    Check.Equal("1=00010000 5=00001000 8=10000000", Check.Entries(printer.ReadSwitches(1, 5, 8)),
                                uri + " switches after set");
                    Check.Equal("switch8Bit1=False switch5Bit4=True",
                                Check.Entries(printer.GetSettings("switch8Bit1", "switch5Bit4")), uri + " read back");
                }
            });
        }

        private static void SettingsModeCommands()
        {
            using (SimProcess sim = new SimProcess())
            {
                using (Printer printer = Printer.Open(sim.Uri))
                {
                    // Outside user setting mode the printer ignores a set
                    // command, which its read-back shows.
                    PrncfgReadBackException ignored = Check.Throws<PrncfgReadBackException>(
                        () => printer.SetSettings(new Dictionary<string, bool> { ["switch5Bit3"] = true }, skipEnter: true),
                        "skipEnter alone");
                    Check.Equal("5 22222122 00000000", ignored.Switch + " " + ignored.Sent + " " + ignored.Held,
                                "the switch, the bits sent and held");
                    Check.Equal("5=00000000", Check.Entries(printer.ReadSwitches(5)), "skipEnter alone changes nothing");
                    printer.SetSettings(new Dictionary<string, bool> { ["switch5Bit3"] = true }, skipExit: true);
                    printer.SetSettings(new Dictionary<string, bool> { ["switch8Bit2"] = true }, skipEnter: true);
                    Check.Equal("5=00000100 8=00000010", Check.Entries(printer.ReadSwitches(5, 8)),
                                "the second set ran in the mode the first left open");
                }
                // Each write is read back but the one that leaves user setting
                // mode open.
                Check.Sequence(new[] { "prepare", "set-ignored 5", "exit", "prepare", "read 5", "prepare", "read 5",
                                       "prepare", "enter", "set 5", "prepare", "set 8", "exit", "prepare", "read 8",
                                       "prepare", "read 5", "read 8" },
                               sim.StopAndReadLog(), "commands");
            }
        }

        // A burst of reads in one write: the sim logs them all, then answers
        // them all, so the last lines are still in the pipe when the last
        // reply comes.
        private static void LogOfABurst()
        {
            const int count = 600;
            List<byte> burst = new List<byte>();
            List<string> expected = new List<string>();
            for (int i = 0; i < count; ++i)
            {
                int number = 1 + i % 8;
                burst.AddRange(new byte[] { 0x1D, 0x28, 0x45, 0x02, 0x00, 0x04, (byte)number });
                expected.Add("read " + number);
            }
            using (SimProcess sim = new SimProcess())
            using (TcpClient client = Connect(sim))
            {
                NetworkStream stream = client.GetStream();
                stream.Write(burst.ToArray(), 0, burst.Count);
                // Each reply is 37 21, eight digits and a NUL.
                byte[] replies = new byte[count * 11];
                for (int got = 0; got < replies.Length;)
                {
                    int n = stream.Read(replies, got, replies.Length - got);
                    if (n == 0)
                    {
                        throw new CheckFailed("the sim hung up after " + got + " bytes of replies");
                    }
                    got += n;
                }
                Check.Sequence(expected, sim.StopAndReadLog().Where(line => line.StartsWith("read ")), "reads");
            }
        }

        private static void Progress()
        {
            using (Printer printer = Printer.Open("sim:"))
            {
                List<int> reports = new List<int>();
                List<int> second = new List<int>();
                EventHandler<int> record = (sender, percent) =>
                {
                    Check.True(sender == printer, "the sender is the printer");
                    reports.Add(percent);
                };
                printer.Progress += record;
                printer.Progress += (sender, percent) => second.Add(percent);
                // The native callback must outlive collections while registered.
                GC.Collect();
                GC.WaitForPendingFinalizers();
                printer.ReadSwitches(1, 2, 3);
                Check.Sequence(new[] { 0, 0, 33, 66, 100 }, reports, "read of three");
                Check.Sequence(reports, second, "every handler gets every report");
                reports.Clear();
                printer.WriteSwitches(new Dictionary<int, string> { [1] = "22222222" });
                Check.Equal(0, reports.Count, "a write of nothing but 2s sends nothing");
                printer.WriteSwitches(new Dictionary<int, string> { [1] = "22222221" });
                Check.Sequence(new[] { 0, 20, 40, 60, 80, 100, 0, 0, 100 }, reports, "write, then its read-back");
                reports.Clear();
                printer.WriteSwitches(new Dictionary<int, string> { [1] = "22222220" }, verify: false);
                Check.Sequence(new[] { 0, 20, 40, 60, 80, 100 }, reports, "write without read-back");
                printer.Progress -= record;
                reports.Clear();
                printer.ReadSwitches(1);
                Check.Equal(0, reports.Count, "a removed handler hears nothing");
            }
        }

        private static void ProgressHandlerThrows()
        {
            using (Printer printer = Printer.Open("sim:"))
            {
                List<int> reports = new List<int>();
                EventHandler<int> failing = (sender, percent) =>
                {
                    reports.Add(percent);
                    if (percent == 20)
                    {
                        throw new InvalidOperationException("handler");
                    }
                };
                printer.Progress += failing;
                InvalidOperationException thrown = Check.Throws<InvalidOperationException>(
                    () => printer.WriteSwitches(new Dictionary<int, string> { [3] = "11111111" }), "write");
                Check.Equal("handler", thrown.Message, "the handler's own exception");
                Check.Sequence(new[] { 0, 20, 40, 60, 80, 100, 0, 0, 100 }, reports,
                               "the write and its read-back went on to their end");
                printer.Progress -= failing;
                Check.Equal("11111111", printer.ReadSwitches(3)[3], "the write was done");
                // A handler calling its own printer would interleave two
                // exchanges on one port.
                EventHandler<int> reentrant = (sender, percent) => printer.ReadSwitches(1);
                printer.Progress += reentrant;
                Check.Throws<InvalidOperationException>(() => printer.ReadSwitches(3), "a call from the handler");
                printer.Progress -= reentrant;
                Check.Equal("11111111", printer.ReadSwitches(3)[3], "the printer still answers");
            }
        }

        private static void PrinterFailures()
        {
            var cases = new[]
            {
                new { Option = "--silent", Code = Results.NoResponse, Name = "PRNCFG_ERR_NO_RESPONSE", Write = false },
                new { Option = "--no-ack", Code = Results.Printer, Name = "PRNCFG_ERR_PRINTER", Write = true },
                new { Option = "--garble header", Code = Results.BadResponse, Name = "PRNCFG_ERR_BAD_RESPONSE", Write = false },
            };
            Check.Equal(-64, Results.NoResponse, "the generated constant");
            foreach (var c in cases)
            {
                using (SimProcess sim = new SimProcess(c.Option))
                using (Printer printer = Printer.Open(sim.Uri, timeoutMs: 300))
                {
                    PrncfgException e = Check.Throws<PrncfgException>(() =>
                    {
                        if (c.Write)
                        {
                            printer.WriteSwitches(new Dictionary<int, string> { [5] = "22222122" });
                        }
                        else
                        {
                            printer.ReadSwitches(5);
                        }
                    }, c.Option);
                    Check.Equal(c.Code, e.Code, c.Option + " code");
                    Check.Equal(c.Name, e.Name, c.Option + " name");
                    Check.True(e.Meaning.Length > 0 && e.Message.Contains(e.Meaning) && e.Message.Contains(c.Name),
                               c.Option + " message: " + e.Message);
                }
            }
            using (Printer printer = Printer.Open("sim:?silent", timeoutMs: 300))
            {
                Check.Equal(Results.NoResponse,
                            Check.Throws<PrncfgException>(() => printer.GetSettings(), "sim:?silent").Code,
                            "the in-process silent printer");
            }
            Check.Equal("unknown", new PrncfgException(-12345).Name, "a code the library never returns");
        }

        private static void PortFailures()
        {
            int closedPort;
            TcpListener listener = new TcpListener(IPAddress.Loopback, 0);
            listener.Start();
            closedPort = ((IPEndPoint)listener.LocalEndpoint).Port;
            listener.Stop();
            var cases = new[]
            {
                new { Uri = "bogus:thing", Code = -2002 },
                new { Uri = "tcp:127.0.0.1:" + closedPort, Code = -2004 },
                new { Uri = "serial:" + Path.Combine(folder, "no-such-tty"), Code = -2003 },
                new { Uri = "sim:" + SimProcess.StateFile(folder, new Dictionary<int, string> { [1] = "0000000x" }), Code = -2007 },
            };
            foreach (var c in cases)
            {
                PrncfgPortException e = Check.Throws<PrncfgPortException>(() => Printer.Open(c.Uri, 1000), c.Uri);
                Check.Equal(c.Code, e.Code, c.Uri + " code");
                Check.True(e.Message.EndsWith(".") && e.Message.Length > 10, c.Uri + " message: " + e.Message);
            }
        }

        private static void BadArguments()
        {
            Check.Throws<ArgumentNullException>(() => Printer.Open((string)null), "Open(null)");
            Check.Throws<ArgumentNullException>(() => Printer.Open((Stream)null), "Open(null stream)");
            Check.Throws<ArgumentNullException>(() => Printer.Open((IPrinterPort)null), "Open(null port)");
            Check.Throws<ArgumentException>(() => Printer.Open("sim:\0x"), "a NUL in the URI");
            Check.Throws<ArgumentOutOfRangeException>(() => Printer.Open("sim:", -1), "negative timeout");
            using (SimProcess sim = new SimProcess())
            {
                using (Printer printer = Printer.Open(sim.Uri))
                {
                    var refused = new[]
                    {
                        new { What = "read 0", Expected = typeof(ArgumentOutOfRangeException), Call = (Action)(() => printer.ReadSwitches(5, 0)) },
                        new { What = "read 256", Expected = typeof(ArgumentOutOfRangeException), Call = (Action)(() => printer.ReadSwitches(256)) },
                        new { What = "read null", Expected = typeof(ArgumentNullException), Call = (Action)(() => printer.ReadSwitches(null)) },
                        new { What = "write null", Expected = typeof(ArgumentNullException), Call = (Action)(() => printer.WriteSwitches(null)) },
                        new { What = "write nothing", Expected = typeof(ArgumentException), Call = (Action)(() => printer.WriteSwitches(new Dictionary<int, string>())) },
                        new { What = "seven bits", Expected = typeof(ArgumentException), Call = Write(printer, 5, "2222212") },
                        new { What = "a 3", Expected = typeof(ArgumentException), Call = Write(printer, 5, "22222123") },
                        new { What = "null bits", Expected = typeof(ArgumentException), Call = Write(printer, 5, null) },
                        new { What = "switch 0", Expected = typeof(ArgumentOutOfRangeException), Call = Write(printer, 0, "00000000") },
                        new { What = "a good switch before a bad one", Expected = typeof(ArgumentException),
                              Call = (Action)(() => printer.WriteSwitches(new Dictionary<int, string> { [5] = "11111111", [6] = "1111111x" })) },
                        new { What = "unknown option", Expected = typeof(ArgumentException), Call = (Action)(() => printer.GetSettings("switch5Bit3", "switch9Bit9")) },
                        new { What = "null option", Expected = typeof(ArgumentException), Call = (Action)(() => printer.GetSettings(new string[] { null })) },
                        new { What = "settings null", Expected = typeof(ArgumentNullException), Call = (Action)(() => printer.GetSettings(null)) },
                        new { What = "set nothing", Expected = typeof(ArgumentException), Call = (Action)(() => printer.SetSettings(new Dictionary<string, bool>())) },
                        new { What = "set unknown", Expected = typeof(ArgumentException),
                              Call = (Action)(() => printer.SetSettings(new Dictionary<string, bool> { ["switch5Bit3"] = true, ["Switch5Bit4"] = true })) },
                    };
                    foreach (var c in refused)
                    {
                        try
                        {
                            c.Call();
                            throw new CheckFailed(c.What + ": nothing was thrown");
                        }
                        catch (ArgumentException e)
                        {
                            Check.Equal(c.Expected, e.GetType(), c.What + " (" + e.Message + ")");
                        }
                    }
                }
                Check.Equal(0, sim.StopAndReadLog().Count, "commands sent");
            }
        }

        private static Action Write(Printer printer, int number, string bits)
        {
            return () => printer.WriteSwitches(new Dictionary<int, string> { [number] = bits });
        }

        private static void Disposed()
        {
            Printer printer = Printer.Open("sim:");
            EventHandler<int> handler = (sender, percent) => { };
            printer.Progress += handler;
            printer.Dispose();
            printer.Dispose();
            printer.Progress -= handler;
            var uses = new Dictionary<string, Action>
            {
                ["ReadSwitches"] = () => printer.ReadSwitches(1),
                ["WriteSwitches"] = () => printer.WriteSwitches(new Dictionary<int, string> { [1] = "22222222" }),
                ["GetSettings"] = () => printer.GetSettings(),
                ["SetSettings"] = () => printer.SetSettings(new Dictionary<string, bool> { ["switch5Bit3"] = true }),
                ["Progress +="] = () => printer.Progress += handler,
            };
            foreach (KeyValuePair<string, Action> use in uses)
            {
                Check.True(Check.Throws<ObjectDisposedException>(use.Value, use.Key).ObjectName == "Prncfg.Printer",
                           use.Key + " names the printer");
            }
        }

        // Opens a printer and drops it without Dispose, in a frame of its own
        // so that no local keeps it reachable.
        [MethodImpl(MethodImplOptions.NoInlining)]
        private static void OpenAndForget(string uri)
        {
            Printer printer = Printer.Open(uri);
            Check.Equal(1, printer.ReadSwitches(1).Count, "first connection reads");
        }

        private static void ForgottenDispose()
        {
            // prncfg-sim serves one connection at a time: the second printer
            // is answered only once the first one's port has been closed.
            using (SimProcess sim = new SimProcess())
            {
                OpenAndForget(sim.Uri);
                GC.Collect();
                GC.WaitForPendingFinalizers();
                GC.Collect();
                using (Printer printer = Printer.Open(sim.Uri, 1000))
                {
                    Check.Equal("00000000", printer.ReadSwitches(1)[1], "second connection reads");
                }
            }
        }

        private static void TwoThreads()
        {
            using (SimProcess first = new SimProcess())
            using (SimProcess second = new SimProcess("--chunk 3"))
            {
                string[] uris = { first.Uri, second.Uri };
                string[] failures = new string[2];
                Thread[] threads = new Thread[2];
                for (int t = 0; t < 2; ++t)
                {
                    int index = t;
                    threads[t] = new Thread(() =>
                    {
                        try
                        {
                            int thread = Thread.CurrentThread.ManagedThreadId;
                            using (Printer printer = Printer.Open(uris[index]))
                            {
                                bool elsewhere = false;
                                printer.Progress += (sender, percent) => elsewhere |= Thread.CurrentThread.ManagedThreadId != thread;
                                for (int round = 0; round < 5; ++round)
                                {
                                    // Each thread its own pattern, so that crossed wires show.
                                    string bits = Convert.ToString((index + 1) * 16 + round, 2).PadLeft(8, '0');
                                    printer.WriteSwitches(new Dictionary<int, string> { [4] = bits });
                                    Check.Equal(bits, printer.ReadSwitches(4)[4], "thread " + index + " round " + round);
                                }
                                Check.True(!elsewhere, "progress on the calling thread");
                            }
                        }
                        catch (Exception e)
                        {
                            failures[index] = e.Message;
                        }
                    });
                    threads[t].Start();
                }
                foreach (Thread thread in threads)
                {
                    thread.Join();
                }
                Check.Equal(null, failures[0], "first thread");
                Check.Equal(null, failures[1], "second thread");
            }
        }

        private static void SharedPrinter()
        {
            using (SimProcess sim = new SimProcess("--state", SimProcess.StateFile(folder, Seed)))
            using (Printer printer = Printer.Open(sim.Uri))
            {
                int errors = 0;
                Thread[] threads = new Thread[2];
                for (int t = 0; t < 2; ++t)
                {
                    threads[t] = new Thread(() =>
                    {
                        for (int round = 0; round < 10; ++round)
                        {
                            try
                            {
                                if (printer.ReadSwitches(5, 8)[8] != "10000001")
                                {
                                    Interlocked.Increment(ref errors);
                                }
                            }
                            catch (PrncfgException)
                            {
                                Interlocked.Increment(ref errors);
                            }
                        }
                    });
                    threads[t].Start();
                }
                foreach (Thread thread in threads)
                {
                    thread.Join();
                }
                Check.Equal(0, errors, "reads that interleaved");
            }
        }
        // The port of a prncfg-sim over TCP, as the program's own socket.
        private static TcpClient Connect(SimProcess sim)
        {
            string[] parts = sim.Uri.Substring("tcp:".Length).Split(':');
            TcpClient client = new TcpClient();
            client.Connect(IPAddress.Parse(parts[0]), int.Parse(parts[1]));
            client.NoDelay = true;
            return client;
        }

        private static void OverNetworkStream()
        {
            using (SimProcess sim = new SimProcess("--state", SimProcess.StateFile(folder, Seed)))
            using (TcpClient client = Connect(sim))
            {
                NetworkStream stream = client.GetStream();
                using (Printer printer = Printer.Open(stream))
                {
                    Check.Equal("1=00000000 5=00000100 8=10000001", Check.Entries(printer.ReadSwitches(1, 5, 8)), "read");
                    printer.WriteSwitches(new Dictionary<int, string> { [5] = "22222221" });
                    Check.Equal("00000101", printer.ReadSwitches(5)[5], "written and read back");
                    Check.Equal(true, printer.GetSettings("switch5Bit3")["switch5Bit3"], "an option");
                }
                // The stream is the program's: still open, it serves another
                // printer, also after a read that timed out on it.
                using (Printer printer = Printer.Open(stream, 1000))
                {
                    Check.Equal(Results.NoResponse,
                                Check.Throws<PrncfgException>(() => printer.ReadSwitches(9), "switch 9").Code,
                                "a switch the printer does not have");
                    Check.Equal("00000101", printer.ReadSwitches(5)[5], "over the same stream again");
                }
                sim.Dispose();
                using (Printer printer = Printer.Open(stream, 1000))
                {
                    PrncfgException e = Check.Throws<PrncfgException>(() => printer.ReadSwitches(1), "after the hang-up");
                    Check.Equal(Results.Port, e.Code, "a closed stream is a port failure");
                    Check.True(e.InnerException is IOException, "the stream's own exception inside: " + e.InnerException);
                }
            }
            using (SimProcess sim = new SimProcess("--silent"))
            using (TcpClient client = Connect(sim))
            using (Printer printer = Printer.Open(client.GetStream(), 300))
            {
                Stopwatch waited = Stopwatch.StartNew();
                Check.Equal(Results.NoResponse,
                            Check.Throws<PrncfgException>(() => printer.ReadSwitches(1), "a silent printer").Code,
                            "no answer within the timeout");
                Check.True(waited.ElapsedMilliseconds < 5000, "waited about once, not per read: " + waited.ElapsedMilliseconds);
            }
        }

        private static void UnfitStreams()
        {
            ArgumentException e = Check.Throws<ArgumentException>(() => Printer.Open(new MemoryStream()), "a MemoryStream");
            Check.True(e.Message.Contains("CanTimeout"), "says why: " + e.Message);
            using (SimProcess sim = new SimProcess())
            using (TcpClient client = Connect(sim))
            {
                Check.Throws<ArgumentOutOfRangeException>(() => Printer.Open(client.GetStream(), 0), "a timeout of 0");
            }
        }

        // A program's own port over a socket: the first byte waited for,
        // then the bytes of the reply up to its NUL.
        private sealed class SocketPort : IPrinterPort
        {
            private readonly Socket socket;
            internal Exception ThrowOnce;

            internal SocketPort(Socket socket)
            {
                this.socket = socket;
            }

            public int Read(byte[] buffer, int timeoutMs)
            {
                if (ThrowOnce != null)
                {
                    Exception e = ThrowOnce;
                    ThrowOnce = null;
                    throw e;
                }
                if (!socket.Poll(timeoutMs * 1000, SelectMode.SelectRead))
                {
                    return 0;
                }
                int count = socket.Receive(buffer);
                if (count == 0)
                {
                    throw new IOException("The printer closed the connection.");
                }
                while (count < buffer.Length && buffer[count - 1] != 0 && socket.Poll(2000, SelectMode.SelectRead))
                {
                    int more = socket.Receive(buffer, count, buffer.Length - count, SocketFlags.None);
                    if (more == 0)
                    {
                        break;
                    }
                    count += more;
                }
                return count;
            }

            public int Write(byte[] data, int length, int timeoutMs)
            {
                return socket.Send(data, 0, length, SocketFlags.None);
            }
        }

        private static void OverOwnPort()
        {
            using (SimProcess sim = new SimProcess("--state", SimProcess.StateFile(folder, Seed)))
            using (TcpClient client = Connect(sim))
            using (Printer printer = Printer.Open(new SocketPort(client.Client)))
            {
                Check.Equal("5=00000100 8=10000001", Check.Entries(printer.ReadSwitches(5, 8)), "read");
                printer.SetSettings(new Dictionary<string, bool> { ["switch8Bit2"] = true });
                Check.Equal("10000011", printer.ReadSwitches(8)[8], "an option written and read back");
            }
        }

        private static void ThrowingPort()
        {
            using (SimProcess sim = new SimProcess("--state", SimProcess.StateFile(folder, Seed)))
            using (TcpClient client = Connect(sim))
            {
                SocketPort port = new SocketPort(client.Client);
                using (Printer printer = Printer.Open(port))
                {
                    InvalidOperationException cable = new InvalidOperationException("cable pulled");
                    port.ThrowOnce = cable;
                    PrncfgException e = Check.Throws<PrncfgException>(() => printer.ReadSwitches(5), "a port that throws");
                    Check.Equal(Results.Port, e.Code, "code");
                    Check.True(ReferenceEquals(cable, e.InnerException), "the port's exception inside");
                    Check.True(e.Message.Contains("The port's Read threw InvalidOperationException: cable pulled."),
                               "named in the message as the other bindings name it: " + e.Message);
                    Check.Equal("00000100", printer.ReadSwitches(5)[5], "the next call reads normally");
                }
            }
        }

        // Run as a child process: opens the port and prints switch 1.
        private static int Probe(string uri)
        {
            try
            {
                using (Printer printer = Printer.Open(uri))
                {
                    Console.WriteLine("switch 1: " + printer.ReadSwitches(1)[1]);
                }
                return 0;
            }
            catch (Exception e)
            {
                Console.WriteLine(e.GetType().Name + ": " + e.Message);
                return 1;
            }
        }

        private static string RunProbe(IDictionary<string, string> environment)
        {
            ProcessStartInfo start = new ProcessStartInfo(
                Process.GetCurrentProcess().MainModule.FileName,
                "\"" + typeof(PrinterTests).Assembly.Location + "\" --probe sim:");
            start.UseShellExecute = false;
            start.RedirectStandardOutput = true;
            start.EnvironmentVariables.Remove("LD_LIBRARY_PATH");
            foreach (KeyValuePair<string, string> variable in environment)
            {
                if (variable.Value == null)
                {
                    start.EnvironmentVariables.Remove(variable.Key);
                }
                else
                {
                    start.EnvironmentVariables[variable.Key] = variable.Value;
                }
            }
            using (Process probe = Process.Start(start))
            {
                string output = probe.StandardOutput.ReadToEnd().Trim();
                probe.WaitForExit();
                return output;
            }
        }

        private static void LibraryVariables()
        {
            if (Environment.OSVersion.Platform != PlatformID.Unix)
            {
                return;
            }
            string engine = Environment.GetEnvironmentVariable("PRNCFG_TEST_LIBRARY");
            string ports = Environment.GetEnvironmentVariable("PRNCFG_TEST_PORT_LIBRARY");
            Check.True(!string.IsNullOrEmpty(engine) && !string.IsNullOrEmpty(ports),
                       "PRNCFG_TEST_LIBRARY and PRNCFG_TEST_PORT_LIBRARY name the built libraries");
            // No library path: only the variables say where the libraries are.
            Check.Equal("switch 1: 00000000",
                        RunProbe(new Dictionary<string, string> { ["PRNCFG_LIBRARY"] = engine, ["PRNCFG_PORT_LIBRARY"] = ports }),
                        "loaded through the variables");
            string missing = Path.Combine(folder, "libprncfg-nowhere.so.0");
            string refused = RunProbe(new Dictionary<string, string> { ["PRNCFG_LIBRARY"] = engine, ["PRNCFG_PORT_LIBRARY"] = missing });
            Check.True(refused.StartsWith("DllNotFoundException: PRNCFG_PORT_LIBRARY=" + missing + " could not be loaded"),
                       "a variable naming no library is an error: " + refused);
            // Neither variables nor a library path: unless the system has the
            // libraries, the error says where they were looked for and how to
            // name them.
            string nowhere = RunProbe(new Dictionary<string, string> { ["PRNCFG_LIBRARY"] = null, ["PRNCFG_PORT_LIBRARY"] = null });
            if (!nowhere.StartsWith("switch 1: "))
            {
                Check.True(nowhere.StartsWith("DllNotFoundException: prncfg's native libraries were not found"),
                           "a library found nowhere: " + nowhere);
                Check.True(nowhere.Contains("libprncfg-port.so.0 were looked for beside Prncfg.Net.dll in ") &&
                               nowhere.Contains("runtimes/linux-x") &&
                               nowhere.Contains("name their files in PRNCFG_LIBRARY and PRNCFG_PORT_LIBRARY"),
                           "says where it looked and what to do: " + nowhere);
            }
        }

        private static void PortExceptionName()
        {
            PrncfgPortException e = Check.Throws<PrncfgPortException>(() => Printer.Open("bogus:x"), "bogus:");
            Check.Equal(PortResults.Uri, e.Code, "code");
            Check.Equal("PRNCFG_PORT_ERR_URI", e.Name, "name");
        }
    }
}
