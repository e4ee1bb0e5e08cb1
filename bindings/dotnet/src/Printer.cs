using System;
using System.Collections.Generic;
using System.Collections.ObjectModel;
using System.Runtime.CompilerServices;
using System.Runtime.ExceptionServices;
using System.Text;

namespace Prncfg
{
    /// <summary>
    /// One printer, reached through a port the binding opens by URI: reads and
    /// writes its memory switches and its sixteen printer options.
    /// </summary>
    /// <remarks>
    /// Values are those of the prncfg utility: a switch's bits are eight
    /// characters, bit 8 first, each <c>0</c> or <c>1</c>, and <c>2</c> in a
    /// write leaves a bit as it is. Every argument is checked before anything
    /// is sent. A printer serves one call at a time: calls from several
    /// threads on one printer wait for each other, and separate printers are
    /// independent. Dispose the printer to close its port; one that is not
    /// disposed is closed when it is collected.
    /// </remarks>
    public sealed class Printer : IDisposable
    {
        // RegisterCallback refuses a null context; the callback is bound to
        // this printer, so the context is only this marker.
        private static readonly IntPtr CallbackContext = new IntPtr(1);

        private static readonly ReadOnlyCollection<string> optionNames = MakeOptionNames();

        private readonly object gate = new object();
        private readonly PortHandle port;
        private readonly EngineHandle engine;

        // One delegate for the printer's life: the library may still be
        // calling it just after UnregisterCallback returns, so it is never
        // given up while the engine exists.
        private readonly NativeMethods.ProgressCallback callback;
        private EventHandler<int> progress;
        private ExceptionDispatchInfo handlerFailure;
        private bool running;
        private bool disposed;

        private Printer(PortHandle port, EngineHandle engine)
        {
            this.port = port;
            this.engine = engine;
            callback = OnProgress;
        }

        /// <summary>
        /// The names of the sixteen printer options, as <see cref="GetSettings"/>
        /// and <see cref="SetSettings"/> take them (for example
        /// <c>switch5Bit3</c>), grouped by the switch that holds them.
        /// </summary>
        public static IList<string> OptionNames
        {
            get { return optionNames; }
        }

        /// <summary>
        /// Opens the printer's port. Nothing is sent to the printer.
        /// </summary>
        /// <param name="uri">The port, as the utility's <c>--port</c> takes it:
        /// <c>serial:COM3?baud=38400</c>, <c>serial:/dev/ttyUSB0</c>,
        /// <c>usblp:/dev/usb/lp0</c>, <c>tcp:192.168.1.50[:9100]</c> or
        /// <c>sim:[STATEFILE][?OPTIONS]</c> (the virtual printer).</param>
        /// <param name="timeoutMs">How long a silent printer is waited for, in
        /// milliseconds; 0 takes 2000. A TCP connection must be made within it.</param>
        /// <returns>The open printer; dispose it to close the port.</returns>
        /// <exception cref="ArgumentNullException"><paramref name="uri"/> is null.</exception>
        /// <exception cref="ArgumentException"><paramref name="uri"/> holds a NUL character.</exception>
        /// <exception cref="ArgumentOutOfRangeException"><paramref name="timeoutMs"/> is negative.</exception>
        /// <exception cref="PrncfgPortException">The port could not be opened; its message says why.</exception>
        public static Printer Open(string uri, int timeoutMs = 2000)
        {
            if (uri == null)
            {
                throw new ArgumentNullException("uri");
            }
            if (uri.IndexOf('\0') >= 0)
            {
                throw new ArgumentException("A port URI cannot hold a NUL character.", "uri");
            }
            if (timeoutMs < 0)
            {
                throw new ArgumentOutOfRangeException("timeoutMs", timeoutMs, "The timeout cannot be negative.");
            }
            PackageLibraries.Preload(typeof(Printer).Assembly);
            return OpenPort(Terminated(uri), timeoutMs);
        }

        // Mono binds a method's P/Invokes when it compiles the method, so the
        // calls are in a method of their own, compiled after the preload.
        [MethodImpl(MethodImplOptions.NoInlining)]
        private static Printer OpenPort(byte[] uriBytes, int timeoutMs)
        {
            byte[] message = new byte[512];
            PortHandle port;
            int result = NativeMethods.PrncfgPortOpen(uriBytes, (uint)timeoutMs, out port, message,
                                                      (uint)message.Length);
            if (result != Results.Ok)
            {
                if (port != null)
                {
                    port.Dispose();
                }
                throw new PrncfgPortException(result, Sentence(message, result));
            }
            try
            {
                IntPtr engine = NativeMethods.Initialize(NativeMethods.PrncfgPortRecord(port));
                if (engine == IntPtr.Zero)
                {
                    // The record is never null for an open port: memory ran out.
                    throw new OutOfMemoryException("libprncfg could not make an engine: it ran out of memory.");
                }
                return new Printer(port, new EngineHandle(engine, port));
            }
            catch
            {
                port.Dispose();
                throw;
            }
        }

        /// <summary>
        /// Reports the progress of every read and write, 0 to 100 percent, on
        /// the thread that called the operation.
        /// </summary>
        /// <remarks>
        /// A read of n switches reports 0, then 100·i/n after switch i (from
        /// 0), then 100; a write reports 0, 20, 40, 60, 80, 100. An exception
        /// thrown by a handler does not stop the operation; the method throws
        /// it when the operation has ended. A handler cannot call the printer
        /// (that call throws <see cref="InvalidOperationException"/>).
        /// </remarks>
        /// <exception cref="ObjectDisposedException">A handler is added to a disposed printer.</exception>
        public event EventHandler<int> Progress
        {
            add
            {
                lock (gate)
                {
                    ThrowIfDisposed();
                    bool first = progress == null;
                    progress += value;
                    if (first && progress != null)
                    {
                        Check(NativeMethods.RegisterCallback(engine, callback, CallbackContext));
                    }
                }
            }
            remove
            {
                lock (gate)
                {
                    bool registered = progress != null;
                    progress -= value;
                    // After Dispose the engine is gone and there is nothing
                    // to unregister; removing a handler stays harmless.
                    if (registered && progress == null && !disposed)
                    {
                        Check(NativeMethods.UnregisterCallback(engine));
                    }
                }
            }
        }

        /// <summary>Reads memory switches, one request each, in the order given.</summary>
        /// <param name="numbers">Switch numbers 1 to 255; none reads switches 1 to 8. A
        /// number named again is read once.</param>
        /// <returns>Each switch's bits: 8 characters <c>0</c> or <c>1</c>, bit 8 first,
        /// for example <c>{5: "00000100"}</c> for switch 5 with bit 3 on.</returns>
        /// <exception cref="ArgumentNullException"><paramref name="numbers"/> is null.</exception>
        /// <exception cref="ArgumentOutOfRangeException">A number is not 1 to 255.</exception>
        /// <exception cref="PrncfgException">The read failed, for example with
        /// <see cref="Results.NoResponse"/> when the printer did not answer.</exception>
        /// <exception cref="ObjectDisposedException">The printer is disposed.</exception>
        public IDictionary<int, string> ReadSwitches(params int[] numbers)
        {
            if (numbers == null)
            {
                throw new ArgumentNullException("numbers");
            }
            List<int> wanted = new List<int>();
            if (numbers.Length == 0)
            {
                for (int number = 1; number <= 8; ++number)
                {
                    wanted.Add(number);
                }
            }
            foreach (int number in numbers)
            {
                SwitchText.CheckNumber(number, "numbers");
                if (!wanted.Contains(number))
                {
                    wanted.Add(number);
                }
            }
            byte[] records = new byte[wanted.Count * NativeTables.SwitchRecordSize];
            for (int i = 0; i < wanted.Count; ++i)
            {
                records[i * NativeTables.SwitchRecordSize] = (byte)wanted[i];
            }
            Run(() => NativeMethods.GetMemorySwitchSettings(engine, wanted.Count, records));
            Dictionary<int, string> bits = new Dictionary<int, string>();
            for (int i = 0; i < wanted.Count; ++i)
            {
                bits.Add(wanted[i], SwitchText.Format(records, i * NativeTables.SwitchRecordSize));
            }
            return bits;
        }

        /// <summary>
        /// Writes memory switches in one set command, inside user setting mode.
        /// </summary>
        /// <param name="switches">Switch number (1 to 255) to bits: 8 characters, bit 8
        /// first, <c>0</c> or <c>1</c> to set a bit, <c>2</c> to leave it, for example
        /// <c>{5: "22222122"}</c> to set bit 3 of switch 5 alone.</param>
        /// <exception cref="ArgumentNullException"><paramref name="switches"/> is null.</exception>
        /// <exception cref="ArgumentException"><paramref name="switches"/> is empty or
        /// holds bits that are not 8 characters 0, 1 or 2; nothing is sent.</exception>
        /// <exception cref="ArgumentOutOfRangeException">A switch number is not 1 to 255.</exception>
        /// <exception cref="PrncfgException">The write failed, for example with
        /// <see cref="Results.Printer"/> when the printer did not enter user setting
        /// mode. A failure after it entered the mode leaves it there.</exception>
        /// <exception cref="ObjectDisposedException">The printer is disposed.</exception>
        public void WriteSwitches(IDictionary<int, string> switches)
        {
            if (switches == null)
            {
                throw new ArgumentNullException("switches");
            }
            if (switches.Count == 0)
            {
                throw new ArgumentException("Name at least one switch to write.", "switches");
            }
            // In switch order, so that the same dictionary always sends the same bytes.
            SortedDictionary<int, string> ordered = new SortedDictionary<int, string>(switches);
            byte[] records = new byte[ordered.Count * NativeTables.SwitchRecordSize];
            int offset = 0;
            foreach (KeyValuePair<int, string> entry in ordered)
            {
                SwitchText.Store(records, offset, entry.Key, entry.Value, "switches");
                offset += NativeTables.SwitchRecordSize;
            }
            Run(() => NativeMethods.SetMemorySwitchSettings(engine, ordered.Count, records));
        }

        /// <summary>Reads printer options by name.</summary>
        /// <param name="names">Names from <see cref="OptionNames"/>, for example
        /// <c>switch5Bit3</c>; none reads all sixteen.</param>
        /// <returns>Each option's state, true for on, in the order named (none: the
        /// order of <see cref="OptionNames"/>).</returns>
        /// <exception cref="ArgumentNullException"><paramref name="names"/> is null.</exception>
        /// <exception cref="ArgumentException">A name is null or not an option's.</exception>
        /// <exception cref="PrncfgException">The read failed.</exception>
        /// <exception cref="ObjectDisposedException">The printer is disposed.</exception>
        public IDictionary<string, bool> GetSettings(params string[] names)
        {
            if (names == null)
            {
                throw new ArgumentNullException("names");
            }
            List<OptionRow> wanted = new List<OptionRow>();
            if (names.Length == 0)
            {
                wanted.AddRange(NativeTables.Options);
            }
            foreach (string name in names)
            {
                OptionRow option = FindOption(name, "names");
                if (!wanted.Contains(option))
                {
                    wanted.Add(option);
                }
            }
            SettingRecord setting = new SettingRecord();
            foreach (OptionRow option in wanted)
            {
                setting.Select(option);
            }
            Run(() => NativeMethods.GetPrinterSetting(engine, setting.Bytes));
            Dictionary<string, bool> states = new Dictionary<string, bool>();
            foreach (OptionRow option in wanted)
            {
                states.Add(option.Name, setting.Get(option));
            }
            return states;
        }

        /// <summary>
        /// Writes printer options in one set command; bits that no named option
        /// reaches are left as they are.
        /// </summary>
        /// <param name="settings">Option name (from <see cref="OptionNames"/>) to its
        /// new state, true for on.</param>
        /// <param name="skipEnter">Send no command entering user setting mode (the
        /// printer is in it already).</param>
        /// <param name="skipExit">Send no command ending user setting mode (more
        /// writes follow).</param>
        /// <exception cref="ArgumentNullException"><paramref name="settings"/> is null.</exception>
        /// <exception cref="ArgumentException"><paramref name="settings"/> is empty or
        /// names no option; nothing is sent.</exception>
        /// <exception cref="PrncfgException">The write failed.</exception>
        /// <exception cref="ObjectDisposedException">The printer is disposed.</exception>
        public void SetSettings(IDictionary<string, bool> settings, bool skipEnter = false,
                                bool skipExit = false)
        {
            if (settings == null)
            {
                throw new ArgumentNullException("settings");
            }
            if (settings.Count == 0)
            {
                throw new ArgumentException("Name at least one option to set.", "settings");
            }
            SettingRecord setting = new SettingRecord();
            foreach (KeyValuePair<string, bool> entry in settings)
            {
                setting.Set(FindOption(entry.Key, "settings"), entry.Value);
            }
            setting.SkipModeCommands(skipEnter, skipExit);
            Run(() => NativeMethods.SetPrinterSetting(engine, setting.Bytes));
        }

        /// <summary>
        /// Closes the port and releases the engine. Calling it again does nothing;
        /// any other use afterwards throws <see cref="ObjectDisposedException"/>.
        /// </summary>
        public void Dispose()
        {
            lock (gate)
            {
                if (disposed)
                {
                    return;
                }
                disposed = true;
                // The engine holds a reference on the port: the port closes
                // after the engine is gone, whichever is disposed first.
                engine.Dispose();
                port.Dispose();
            }
        }

        // One operation at a time: the engine and its port serve one caller.
        private void Run(Func<int> operation)
        {
            lock (gate)
            {
                ThrowIfDisposed();
                // The lock lets its own thread in again: a Progress handler
                // calling the printer would interleave two exchanges on one
                // port.
                if (running)
                {
                    throw new InvalidOperationException(
                        "A printer operation cannot be started from the printer's own Progress handler.");
                }
                running = true;
                handlerFailure = null;
                int result;
                try
                {
                    result = operation();
                }
                finally
                {
                    running = false;
                }
                ExceptionDispatchInfo failure = handlerFailure;
                handlerFailure = null;
                if (failure != null)
                {
                    failure.Throw();
                }
                Check(result);
            }
        }

        // Called by the library during an operation. Nothing may be thrown
        // back into it, so a handler's exception waits for Run.
        private int OnProgress(int percent, IntPtr context)
        {
            try
            {
                EventHandler<int> handlers = progress;
                if (handlers != null)
                {
                    handlers(this, percent);
                }
            }
            catch (Exception e)
            {
                if (handlerFailure == null)
                {
                    handlerFailure = ExceptionDispatchInfo.Capture(e);
                }
            }
            return 0;
        }

        private void ThrowIfDisposed()
        {
            if (disposed)
            {
                throw new ObjectDisposedException(typeof(Printer).FullName);
            }
        }

        private static void Check(int result)
        {
            if (result != Results.Ok)
            {
                throw new PrncfgException(result);
            }
        }

        private static OptionRow FindOption(string name, string parameter)
        {
            foreach (OptionRow option in NativeTables.Options)
            {
                if (option.Name == name)
                {
                    return option;
                }
            }
            throw new ArgumentException(
                (name == null ? "null" : "'" + name + "'") + " is not a printer option; the options are " +
                    string.Join(", ", optionNames) + ".",
                parameter);
        }

        private static ReadOnlyCollection<string> MakeOptionNames()
        {
            List<string> names = new List<string>();
            foreach (OptionRow option in NativeTables.Options)
            {
                names.Add(option.Name);
            }
            return names.AsReadOnly();
        }

        private static byte[] Terminated(string text)
        {
            byte[] encoded = Encoding.UTF8.GetBytes(text);
            Array.Resize(ref encoded, encoded.Length + 1);
            return encoded;
        }

        private static string Sentence(byte[] message, int result)
        {
            int length = Array.IndexOf(message, (byte)0);
            if (length < 0)
            {
                length = message.Length;
            }
            if (length == 0)
            {
                return "The port could not be opened (" + result + ").";
            }
            return Encoding.UTF8.GetString(message, 0, length);
        }
    }
}
