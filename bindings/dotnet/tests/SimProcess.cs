// A prncfg-sim process started by a test and always stopped by it: the
// server's path comes from PRNCFG_SIM, its URI from its first line.
using System;
using System.Collections.Generic;
using System.Diagnostics;
using System.IO;

namespace Prncfg.Tests
{
    internal sealed class SimProcess : IDisposable
    {
        private readonly Process process;
        private readonly List<string> log = new List<string>();
        private bool stopped;

        // options: the server's own, for example "--silent"; --tcp 0 and
        // --verbose are always given, so the log shows every command.
        internal SimProcess(params string[] options)
        {
            string sim = Environment.GetEnvironmentVariable("PRNCFG_SIM");
            if (string.IsNullOrEmpty(sim))
            {
                throw new InvalidOperationException("PRNCFG_SIM must name prncfg-sim");
            }
            ProcessStartInfo start = new ProcessStartInfo(sim, "--tcp 0 --verbose " + string.Join(" ", options));
            start.UseShellExecute = false;
            start.RedirectStandardOutput = true;
            start.RedirectStandardError = true;
            process = Process.Start(start);
            process.ErrorDataReceived += (sender, line) =>
            {
                if (line.Data != null)
                {
                    lock (log)
                    {
                        log.Add(line.Data);
                    }
                }
            };
            process.BeginErrorReadLine();
            string first = process.StandardOutput.ReadLine();
            if (first == null || !first.StartsWith("listening "))
            {
                Dispose();
                throw new InvalidOperationException("prncfg-sim did not start: " + first);
            }
            Uri = first.Substring("listening ".Length);
        }

        internal string Uri { get; private set; }

        // Stops the server and gives every command it understood: "prepare",
        // "read 5", "enter", "set 5", "exit"... Its log is read from a pipe,
        // so it is complete only once the pipe's end has been read: the
        // WaitForExit() without a timeout in Dispose waits for that too.
        internal List<string> StopAndReadLog()
        {
            Dispose();
            {
                lock (log)
                {
                    List<string> commands = new List<string>();
                    foreach (string line in log)
                    {
                        commands.Add(line.StartsWith("prncfg-sim: ") ? line.Substring(12) : line);
                    }
                    return commands;
                }
            }
        }

        public void Dispose()
        {
            if (stopped)
            {
                return;
            }
            stopped = true;
            try
            {
                if (!process.HasExited)
                {
                    process.Kill();
                }
                process.WaitForExit();
            }
            catch (InvalidOperationException)
            {
                // It had already gone.
            }
            process.Dispose();
        }

        // A state file seeding the printer: switch number to bits, bit 8 first.
        internal static string StateFile(string folder, IDictionary<int, string> switches)
        {
            List<string> members = new List<string>();
            foreach (KeyValuePair<int, string> entry in switches)
            {
                members.Add("\"" + entry.Key + "\": \"" + entry.Value + "\"");
            }
            string path = Path.Combine(folder, Guid.NewGuid().ToString("N") + ".json");
            File.WriteAllText(path, "{\"switches\": {" + string.Join(", ", members) + "}}\n");
            return path;
        }
    }
}
