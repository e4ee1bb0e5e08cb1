using System;
using System.Collections.Generic;
using System.Collections.ObjectModel;
using System.IO;
using System.Runtime.CompilerServices;
using System.Runtime.ExceptionServices;
using System.Runtime.InteropServices;
using System.Text;

namespace Prncfg
{
    /// <summary>
    /// One printer, reached through a port the binding opens by URI or
    /// through the program's own connection: reads and writes its memory
    /// switches and its sixteen printer options.
    /// </summary>
    /// <remarks>
    /// Values are those of the prncfg utility: a switch's bits are eight
    /// characters, bit 8 first, each <c>0</c> or <c>1</c>, and <c>2</c> in a
    /// write leaves a bit as it is. Every argument is checked before anything
    /// is sent, and every write is read back, as the utility does (the
    /// contract every binding keeps: docs/bindings.md). A printer serves one
    /// call at a time: calls from several threads on one printer wait for
    /// each other, and separate printers are independent. Dispose the printer
    /// to close its port; one that is not disposed is closed when it is
    /// collected. A port of the program's own is left open.
    /// </remarks>
    public sealed class Printer : IDisposable
    {
        // RegisterCallback refuses a null context; the callback is bound to
        // this printer, so the context is only this marker.
        private static readonly IntPtr CallbackContext = new IntPtr(1);

        // A write reports 0, 20, 40, 60, 80 and 100: 60 once the printer has
        // acknowledged user setting mode (the set command follows at once),
        // 100 once the mode was ended.
        private const int UserModeEntered = 60;
        private const int UserModeEnded = 100;
        private const byte Keep = 2;

        private const string WriteNotHeld =
            "The printer did not take the write: read back, its switches do not hold the bits sent " +
            "(bits 8..1, 2 = left as it was).";
        private const string SettingsNotHeld =
            "The printer did not take the settings: read back, their switches do not hold the bits sent " +
            "(bits 8..1, 2 = left as it was).";

        private static readonly ReadOnlyCollection<string> optionNames = MakeOptionNames();

        private readonly object gate = new object();
        private readonly SafeHandle port;
        private readonly ManagedPort managed;
        private readonly EngineHandle engine;

        // One delegate for the printer's life, registered from the start:
        // the last report tells how far a failed write came. The library may
        // call it until the engine is gone, so it is never given up before.
        private readonly NativeMethods.ProgressCallback callback;
        private EventHandler<int> progress;
        private ExceptionDispatchInfo handlerFailure;
        private int lastPercent;
        private bool running;
        private bool disposed;

        private Printer(SafeHandle port, ManagedPort managed, IntPtr record)
        {
            IntPtr made = NativeMethods.Initialize(record);
            if (made == IntPtr.Zero)
            {
                // The record is never null here: memory ran out.
                throw new OutOfMemoryException("libprncfg could not make an engine: it ran out of memory.");
            }
            this.port = port;
            this.managed = managed;
            engine = new EngineHandle(made, port);
            callback = OnProgress;
            Check(NativeMethods.RegisterCallback(engine, callback, CallbackContext));
        }

        /// <summary>
        /// The names of the sixteen printer options, as <see cref="GetSettings"/>
        /// and <see cref="SetSettings"/> take them (for example
        /// <c>switch5Bit3</c>), in the order of the command reference: by switch
        /// and bit, the direct option of a bit before its inverted one.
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
        /// <param name="timeoutMs">How long a silent printer is waited for, 1 to 600000
        /// milliseconds. A TCP connection must be made within it.</param>
        /// <returns>The open printer; dispose it to close the port.</returns>
        /// <exception cref="ArgumentNullException"><paramref name="uri"/> is null.</exception>
        /// <exception cref="ArgumentException"><paramref name="uri"/> holds a NUL character.</exception>
        /// <exception cref="ArgumentOutOfRangeException"><paramref name="timeoutMs"/> is not 1 to 600000.</exception>
        /// <exception cref="PrncfgPortException">The port could not be opened; its message says why.</exception>
        /// <exception cref="DllNotFoundException">PRNCFG_LIBRARY or PRNCFG_PORT_LIBRARY names a
        /// file that does not load, or the libraries are not found.</exception>
        public static Printer Open(string uri, int timeoutMs = Arguments.DefaultTimeoutMs)
        {
            if (uri == null)
            {
                throw new ArgumentNullException("uri");
            }
            if (uri.IndexOf('\0') >= 0)
            {
                throw new ArgumentException("A port URI cannot hold a NUL character.", "uri");
            }
            Arguments.Timeout(timeoutMs, "timeoutMs");
            NativeLoader.Load();
            try
            {
                return OpenByUri(uri, timeoutMs);
            }
            catch (DllNotFoundException e)
            {
                throw NativeLoader.NotFound(e);
            }
        }

        // Apart from Open: Mono binds the native functions a method calls
        // when it compiles the method, so a method that calls them must be
        // compiled only after NativeLoader has loaded the libraries.
        [MethodImpl(MethodImplOptions.NoInlining)]
        private static Printer OpenByUri(string uri, int timeoutMs)
        {
            byte[] uriBytes = Terminated(uri);
            byte[] message = new byte[512];
            PortHandle opened;
            int result = NativeMethods.PrncfgPortOpen(uriBytes, (uint)timeoutMs, out opened, message,
                                                      (uint)message.Length);
            if (result != Results.Ok)
            {
                if (opened != null)
                {
                    opened.Dispose();
                }
                throw new PrncfgPortException(result, Sentence(message, result));
            }
            try
            {
                return new Printer(opened, null, NativeMethods.PrncfgPortRecord(opened));
            }
            catch
            {
                opened.Dispose();
                throw;
            }
        }

        /// <summary>
        /// Reaches the printer over a stream the program owns, such as a
        /// <c>SerialPort.BaseStream</c> or a <c>NetworkStream</c>, read with the
        /// utility's timing: the first byte is waited for up to the timeout,
        /// then the bytes of a reply until its closing NUL or a short quiet
        /// gap. Nothing is sent by opening; disposing the printer leaves the
        /// stream open.
        /// </summary>
        /// <param name="stream">A readable and writable stream that supports timeouts.</param>
        /// <param name="timeoutMs">How long a silent printer is waited for, 1 to 600000 milliseconds.</param>
        /// <returns>The printer; dispose it when done.</returns>
        /// <exception cref="ArgumentNullException"><paramref name="stream"/> is null.</exception>
        /// <exception cref="ArgumentException">The stream cannot be read, written or timed out
        /// (<c>CanTimeout</c>).</exception>
        /// <exception cref="ArgumentOutOfRangeException"><paramref name="timeoutMs"/> is not 1 to 600000.</exception>
        public static Printer Open(Stream stream, int timeoutMs = Arguments.DefaultTimeoutMs)
        {
            StreamPort.Check(stream);
            Arguments.Timeout(timeoutMs, "timeoutMs");
            StreamPort reader = new StreamPort(stream);
            return OpenManaged(new ManagedPort(reader, reader, timeoutMs));
        }

        /// <summary>
        /// Reaches the printer through a port of the program's own. Nothing is
        /// sent by opening; disposing the printer leaves the port as it is.
        /// </summary>
        /// <param name="port">The program's port.</param>
        /// <param name="timeoutMs">How long a silent printer is waited for, 1 to 600000 milliseconds.</param>
        /// <returns>The printer; dispose it when done.</returns>
        /// <exception cref="ArgumentNullException"><paramref name="port"/> is null.</exception>
        /// <exception cref="ArgumentOutOfRangeException"><paramref name="timeoutMs"/> is not 1 to 600000.</exception>
        public static Printer Open(IPrinterPort port, int timeoutMs = Arguments.DefaultTimeoutMs)
        {
            if (port == null)
            {
                throw new ArgumentNullException("port");
            }
            Arguments.Timeout(timeoutMs, "timeoutMs");
            return OpenManaged(new ManagedPort(port, null, timeoutMs));
        }

        private static Printer OpenManaged(ManagedPort port)
        {
            NativeLoader.Load();
            try
            {
                return new Printer(port.Record, port, port.Record.DangerousGetHandle());
            }
            catch (DllNotFoundException e)
            {
                port.Record.Dispose();
                throw NativeLoader.NotFound(e);
            }
            catch
            {
                port.Record.Dispose();
                throw;
            }
        }

        /// <summary>
        /// Reports the progress of every read and write, 0 to 100 percent, on
        /// the thread that called the operation.
        /// </summary>
        /// <remarks>
        /// A read of n switches reports 0, then 100·i/n after switch i (from
        /// 0), then 100; a write reports 0, 20, 40, 60, 80, 100, then its
        /// read-back's reports. An exception thrown by a handler does not stop
        /// the operation; the method throws it when the operation has ended. A
        /// handler cannot call the printer (that call throws
        /// <see cref="InvalidOperationException"/>).
        /// </remarks>
        /// <exception cref="ObjectDisposedException">A handler is added to a disposed printer.</exception>
        public event EventHandler<int> Progress
        {
            add
            {
                lock (gate)
                {
                    ThrowIfDisposed();
                    progress += value;
                }
            }
            remove
            {
                lock (gate)
                {
                    progress -= value;
                }
            }
        }

        /// <summary>Reads memory switches, one request each, in the order given.</summary>
        /// <param name="numbers">Switch numbers 1 to 255, each once; none reads switches 1 to 8.</param>
        /// <returns>Each switch's bits: 8 characters <c>0</c> or <c>1</c>, bit 8 first,
        /// for example <c>{5: "00000100"}</c> for switch 5 with bit 3 on.</returns>
        /// <exception cref="ArgumentNullException"><paramref name="numbers"/> is null.</exception>
        /// <exception cref="ArgumentOutOfRangeException">A number is not 1 to 255.</exception>
        /// <exception cref="ArgumentException">A number is given twice.</exception>
        /// <exception cref="PrncfgException">The read failed, for example with
        /// <see cref="Results.NoResponse"/> when the printer did not answer;
        /// <see cref="PrncfgException.Partial"/> holds the switches read before.</exception>
        /// <exception cref="ObjectDisposedException">The printer is disposed.</exception>
        public IDictionary<int, string> ReadSwitches(params int[] numbers)
        {
            if (numbers == null)
            {
                throw new ArgumentNullException("numbers");
            }
            ExceptionDispatchInfo handler = null;
            IDictionary<int, string> bits = Read(Arguments.SwitchesToRead(numbers, "numbers"), null, ref handler);
            ThrowHandlerFailure(handler);
            return bits;
        }

        /// <summary>
        /// Writes memory switches in one set command, inside user setting mode,
        /// then reads them back.
        /// </summary>
        /// <param name="switches">Switch number (1 to 255) to bits: 8 characters, bit 8
        /// first, <c>0</c> or <c>1</c> to set a bit, <c>2</c> to leave it, for example
        /// <c>{5: "22222122"}</c> to set bit 3 of switch 5 alone. A switch whose every
        /// bit is <c>2</c> is not written; when none is left, nothing is sent.</param>
        /// <param name="verify">Read the switches back and throw
        /// <see cref="PrncfgReadBackException"/> when the printer holds other bits (the
        /// default); false skips it, for a caller that knows its printer.</param>
        /// <exception cref="ArgumentNullException"><paramref name="switches"/> is null.</exception>
        /// <exception cref="ArgumentException"><paramref name="switches"/> is empty or
        /// holds bits that are not 8 characters 0, 1 or 2; nothing is sent.</exception>
        /// <exception cref="ArgumentOutOfRangeException">A switch number is not 1 to 255.</exception>
        /// <exception cref="PrncfgException">The write failed, for example with
        /// <see cref="Results.Printer"/> when the printer did not enter user setting
        /// mode; see <see cref="PrncfgException.MayHaveChanged"/> and
        /// <see cref="PrncfgException.MayBeInUserSettingMode"/>.</exception>
        /// <exception cref="PrncfgReadBackException">Read back, the printer does not hold
        /// what was sent.</exception>
        /// <exception cref="ObjectDisposedException">The printer is disposed.</exception>
        public void WriteSwitches(IDictionary<int, string> switches, bool verify = true)
        {
            if (switches == null)
            {
                throw new ArgumentNullException("switches");
            }
            if (switches.Count == 0)
            {
                throw new ArgumentException("No switch to write; name at least one.", "switches");
            }
            // In switch order, so that the same dictionary always sends the same bytes.
            List<KeyValuePair<int, byte[]>> writes = new List<KeyValuePair<int, byte[]>>();
            foreach (KeyValuePair<int, string> entry in new SortedDictionary<int, string>(switches))
            {
                Arguments.SwitchNumber(entry.Key, "switches");
                byte[] bits = Arguments.Bits(entry.Key, entry.Value, "switches");
                if (Array.Exists(bits, bit => bit != Keep))
                {
                    writes.Add(new KeyValuePair<int, byte[]>(entry.Key, bits));
                }
            }
            if (writes.Count == 0)
            {
                // Every bit asked to stay as it is: the printer is not even contacted.
                ThrowIfDisposed();
                return;
            }
            byte[] records = new byte[writes.Count * NativeTables.SwitchRecordSize];
            for (int i = 0; i < writes.Count; ++i)
            {
                records[i * NativeTables.SwitchRecordSize] = (byte)writes[i].Key;
                Buffer.BlockCopy(writes[i].Value, 0, records, i * NativeTables.SwitchRecordSize + 1, 8);
            }
            ExceptionDispatchInfo handler =
                Raise(Run(() => NativeMethods.SetMemorySwitchSettings(engine, writes.Count, records)), true, null, false, null);
            if (verify)
            {
                List<string> numbers = writes.ConvertAll(write => write.Key.ToString());
                Verify(writes, "The write of switch" + (writes.Count > 1 ? "es " : " ") + string.Join(", ", numbers),
                       WriteNotHeld, ref handler);
            }
            ThrowHandlerFailure(handler);
        }

        /// <summary>Reads printer options by name.</summary>
        /// <param name="names">Names from <see cref="OptionNames"/>, each once, for example
        /// <c>switch5Bit3</c>; none reads all sixteen.</param>
        /// <returns>Each option's state, true for on, in the order named (none: the
        /// order of <see cref="OptionNames"/>).</returns>
        /// <exception cref="ArgumentNullException"><paramref name="names"/> is null.</exception>
        /// <exception cref="ArgumentException">A name is null, not an option's (the message
        /// suggests the nearest), or given twice.</exception>
        /// <exception cref="PrncfgException">The read failed.</exception>
        /// <exception cref="ObjectDisposedException">The printer is disposed.</exception>
        public IDictionary<string, bool> GetSettings(params string[] names)
        {
            if (names == null)
            {
                throw new ArgumentNullException("names");
            }
            List<OptionRow> wanted = Arguments.OptionsToRead(names, "names");
            SettingRecord setting = new SettingRecord();
            foreach (OptionRow option in wanted)
            {
                setting.Select(option);
            }
            ThrowHandlerFailure(Raise(Run(() => NativeMethods.GetPrinterSetting(engine, setting.Bytes)), false, null, false, null));
            Dictionary<string, bool> states = new Dictionary<string, bool>();
            foreach (OptionRow option in wanted)
            {
                states.Add(option.Name, setting.Get(option));
            }
            return states;
        }

        /// <summary>
        /// Writes printer options in one set command; bits that no named option
        /// reaches are left as they are. Then the options' switches are read back.
        /// </summary>
        /// <param name="settings">Option name (from <see cref="OptionNames"/>) to its
        /// new state, true for on.</param>
        /// <param name="skipEnter">Send no command entering user setting mode (the
        /// printer is in it already).</param>
        /// <param name="skipExit">Send no command ending user setting mode (more
        /// writes follow); nothing is read back then.</param>
        /// <param name="verify">Read the switches back and throw
        /// <see cref="PrncfgReadBackException"/> when the printer holds other bits (the
        /// default); false skips it.</param>
        /// <exception cref="ArgumentNullException"><paramref name="settings"/> is null.</exception>
        /// <exception cref="ArgumentException"><paramref name="settings"/> is empty, names
        /// no option, or holds two options of one bit that ask for different values of
        /// it; nothing is sent.</exception>
        /// <exception cref="PrncfgException">The write failed, with the failure flags.</exception>
        /// <exception cref="PrncfgReadBackException">Read back, the printer does not hold
        /// what was sent.</exception>
        /// <exception cref="ObjectDisposedException">The printer is disposed.</exception>
        public void SetSettings(IDictionary<string, bool> settings, bool skipEnter = false,
                                bool skipExit = false, bool verify = true)
        {
            if (settings == null)
            {
                throw new ArgumentNullException("settings");
            }
            List<KeyValuePair<OptionRow, bool>> chosen = Arguments.OptionsToWrite(settings, "settings");
            SettingRecord setting = new SettingRecord();
            SortedDictionary<int, byte[]> switches = new SortedDictionary<int, byte[]>();
            foreach (KeyValuePair<OptionRow, bool> entry in chosen)
            {
                setting.Set(entry.Key, entry.Value);
                byte[] bits;
                if (!switches.TryGetValue(entry.Key.Switch, out bits))
                {
                    bits = new byte[] { Keep, Keep, Keep, Keep, Keep, Keep, Keep, Keep };
                    switches.Add(entry.Key.Switch, bits);
                }
                bits[entry.Key.Bit - 1] = (byte)Arguments.BitValue(entry.Key, entry.Value);
            }
            setting.SkipModeCommands(skipEnter, skipExit);
            ExceptionDispatchInfo handler =
                Raise(Run(() => NativeMethods.SetPrinterSetting(engine, setting.Bytes)), true, null, false, null);
            if (verify && !skipExit)
            {
                Verify(new List<KeyValuePair<int, byte[]>>(switches), "The write of the settings", SettingsNotHeld,
                       ref handler);
            }
            ThrowHandlerFailure(handler);
        }

        /// <summary>
        /// Closes the port that <see cref="Open(string, int)"/> opened and releases
        /// the engine. Calling it again does nothing; any other use afterwards
        /// throws <see cref="ObjectDisposedException"/>.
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
                // (or a managed record is freed) after the engine is gone,
                // whichever is disposed first.
                engine.Dispose();
                port.Dispose();
            }
        }

        // What one library call left: its result, how far it came and what failed on the way.
        private sealed class Outcome
        {
            internal int Result;
            internal int Last;
            internal Exception PortFailure;
            internal string FailedMethod;
            internal ExceptionDispatchInfo HandlerFailure;
        }

        // One operation at a time: the engine and its port serve one caller.
        private Outcome Run(Func<int> operation)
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
                lastPercent = -1;
                if (managed != null)
                {
                    managed.Begin();
                }
                Outcome outcome = new Outcome();
                try
                {
                    outcome.Result = operation();
                }
                finally
                {
                    running = false;
                }
                outcome.Last = lastPercent;
                outcome.FailedMethod = managed != null ? managed.FailedMethod : null;
                outcome.PortFailure = managed != null ? managed.TakeFailure() : null;
                outcome.HandlerFailure = handlerFailure;
                handlerFailure = null;
                return outcome;
            }
        }

        // Throws for a failed call, with the flags the utility computes from
        // the progress. After a call that succeeded, gives a Progress
        // handler's exception, which the method throws once its whole
        // operation (a write and its read-back) has ended.
        private static ExceptionDispatchInfo Raise(Outcome outcome, bool write, string detail, bool readBack,
                                                   IDictionary<int, string> partial)
        {
            if (outcome.Result == Results.Ok)
            {
                return outcome.HandlerFailure;
            }
            bool entered = write && outcome.Last >= UserModeEntered;
            bool inUserMode = entered && outcome.Last < UserModeEnded;
            Exception inner = outcome.PortFailure;
            if (inner != null)
            {
                detail = "The port's " + outcome.FailedMethod + " threw " + inner.GetType().Name + ": " +
                         inner.Message + "." + (detail != null ? " " + detail : "");
            }
            else if (outcome.HandlerFailure != null)
            {
                inner = outcome.HandlerFailure.SourceException;
            }
            throw new PrncfgException(outcome.Result, !write, detail, entered || readBack, inUserMode, partial, inner);
        }

        private static void ThrowHandlerFailure(ExceptionDispatchInfo handler)
        {
            if (handler != null)
            {
                handler.Throw();
            }
        }

        // Reads the switches; written names the write this read checks, if
        // any. A Progress handler's exception is kept in handler, after one
        // kept there already.
        private IDictionary<int, string> Read(List<int> numbers, string written, ref ExceptionDispatchInfo handler)
        {
            int size = NativeTables.SwitchRecordSize;
            byte[] records = new byte[numbers.Count * size];
            for (int i = 0; i < numbers.Count; ++i)
            {
                records[i * size] = (byte)numbers[i];
                // Unread records keep these, so a failure shows where it stopped.
                for (int bit = 1; bit <= 8; ++bit)
                {
                    records[i * size + bit] = Keep;
                }
            }
            Outcome outcome = Run(() => NativeMethods.GetMemorySwitchSettings(engine, numbers.Count, records));
            Dictionary<int, string> bits = new Dictionary<int, string>();
            for (int i = 0; i < numbers.Count && records[i * size + 1] != Keep; ++i)
            {
                bits.Add(numbers[i], Text(records, i * size));
            }
            if (outcome.Result == Results.Ok)
            {
                handler = handler ?? Raise(outcome, false, null, false, null);
                return bits;
            }
            string detail = null;
            int missing = bits.Count < numbers.Count ? numbers[bits.Count] : 0;
            if (outcome.Result == Results.NoResponse && missing != 0 && written != null)
            {
                detail = written + " was sent; switch " + missing +
                         " gave no answer when read back, so the printer may not have it.";
            }
            else if (outcome.Result == Results.NoResponse && missing != 0 && bits.Count > 0)
            {
                detail = "The printer answered for switch " + numbers[bits.Count - 1] + " but not for switch " +
                         missing + ", so it may not have that switch.";
            }
            else if (written != null)
            {
                detail = written + " was sent, but the printer's reply to the read-back could not be read, " +
                         "so what it holds now is unknown.";
            }
            Raise(outcome, false, detail, written != null, bits);
            return bits;
        }

        // Reads the written switches back; throws for one that holds other bits.
        private void Verify(List<KeyValuePair<int, byte[]>> writes, string what, string lead,
                            ref ExceptionDispatchInfo handler)
        {
            IDictionary<int, string> held = Read(writes.ConvertAll(write => write.Key), what, ref handler);
            StringBuilder sentences = new StringBuilder();
            PrncfgReadBackException first = null;
            foreach (KeyValuePair<int, byte[]> write in writes)
            {
                string sent = Text(write.Value);
                string holds = held[write.Key];
                bool took = true;
                for (int i = 0; i < 8; ++i)
                {
                    took &= sent[i] == '2' || sent[i] == holds[i];
                }
                if (!took)
                {
                    sentences.Append(" Switch " + write.Key + " holds " + holds + " where " + sent + " was sent.");
                    if (first == null)
                    {
                        first = new PrncfgReadBackException("", write.Key, sent, holds);
                    }
                }
            }
            if (first != null)
            {
                throw new PrncfgReadBackException(lead + sentences, first.Switch, first.Sent, first.Held);
            }
        }

        // Called by the library during an operation. Nothing may be thrown
        // back into it, so a handler's exception waits for Run.
        private int OnProgress(int percent, IntPtr context)
        {
            lastPercent = percent;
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

        // A record's bits (bytes 1 to 8 from offset + 1) as the utility prints them, bit 8 first.
        private static string Text(byte[] records, int offset)
        {
            char[] text = new char[8];
            for (int i = 0; i < 8; ++i)
            {
                text[i] = (char)('0' + records[offset + 8 - i]);
            }
            return new string(text);
        }

        // Bit values 1 to 8 as the utility prints them.
        private static string Text(byte[] bits)
        {
            char[] text = new char[8];
            for (int i = 0; i < 8; ++i)
            {
                text[i] = (char)('0' + bits[7 - i]);
            }
            return new string(text);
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
