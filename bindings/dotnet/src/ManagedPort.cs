// A program's own port (an IPrinterPort, or a Stream through StreamPort) as
// the PortInterface record the engine calls. The record's functions take no
// context, so each ManagedPort makes delegates of its own, bound to its own
// port: every printer's record points at functions of its own. Nothing may
// be thrown back into the library: a callback keeps the first exception the
// port threw, for the printer to hand on as the inner exception of its
// PrncfgException, and answers a port failure, as it does every later call
// of the operation.
using System;
using System.Diagnostics;
using System.Runtime.InteropServices;

namespace Prncfg
{
    internal sealed class ManagedPort
    {
        private const uint StatusOk = 0x00000000u;
        private const uint StatusIoError = 0x80000001u;
        private const uint StatusNoData = 0x80000003u;
        private const uint StatusBusy = 0x80000007u;

        private readonly IPrinterPort port;
        private readonly StreamPort stream;
        private readonly int timeoutMs;
        private readonly ReadFunction read;
        private readonly WriteFunction write;
        private readonly StatusFunction check;
        private readonly StatusFunction prepare;
        private readonly Stopwatch clock = Stopwatch.StartNew();
        private long deadlineMs;

        [UnmanagedFunctionPointer(CallingConvention.Cdecl)]
        private delegate uint ReadFunction(IntPtr buffer, uint size, IntPtr received, uint timeout);

        [UnmanagedFunctionPointer(CallingConvention.Cdecl)]
        private delegate uint WriteFunction(IntPtr buffer, uint size, IntPtr written, uint timeout);

        [UnmanagedFunctionPointer(CallingConvention.Cdecl)]
        private delegate uint StatusFunction();

        internal ManagedPort(IPrinterPort port, StreamPort stream, int timeoutMs)
        {
            this.port = port;
            this.stream = stream;
            this.timeoutMs = timeoutMs;
            read = OnRead;
            write = OnWrite;
            check = OnCheck;
            prepare = OnPrepare;
            Record = new RecordHandle(this);
        }

        /// <summary>The record, in memory of its own, freed when the engine over it is gone.</summary>
        internal RecordHandle Record { get; private set; }

        /// <summary>The first exception the port threw in this operation, if any.</summary>
        internal Exception Failure { get; private set; }

        /// <summary>Starts an operation: no failure yet, a whole timeout to wait.</summary>
        internal void Begin()
        {
            Failure = null;
            Restart();
        }

        /// <summary>The port's method that threw the failure: Read, Write or Discard.</summary>
        internal string FailedMethod { get; private set; }

        internal Exception TakeFailure()
        {
            Exception failure = Failure;
            Failure = null;
            return failure;
        }

        // Every write, discard and delivery gives the printer a whole timeout
        // again; a read waits only for what is left of it, so a silent printer
        // is reported after about one timeout, not one per read of the engine.
        private void Restart()
        {
            deadlineMs = clock.ElapsedMilliseconds + timeoutMs;
        }

        private int RemainingMs()
        {
            return (int)Math.Max(0, deadlineMs - clock.ElapsedMilliseconds);
        }

        private uint Fail(Exception e, string method)
        {
            if (Failure == null)
            {
                Failure = e;
                FailedMethod = method;
            }
            return StatusIoError;
        }

        private uint OnRead(IntPtr buffer, uint size, IntPtr received, uint timeout)
        {
            Marshal.WriteInt32(received, 0);
            if (Failure != null)
            {
                return StatusIoError;
            }
            try
            {
                byte[] bytes = new byte[size];
                int count = port.Read(bytes, RemainingMs());
                if (count < 0 || count > bytes.Length)
                {
                    throw new InvalidOperationException(
                        "The port's Read returned " + count + " for a buffer of " + bytes.Length + " bytes.");
                }
                if (count == 0)
                {
                    return StatusNoData;
                }
                Marshal.Copy(bytes, 0, buffer, count);
                Marshal.WriteInt32(received, count);
                Restart();
                return StatusOk;
            }
            catch (Exception e)
            {
                return Fail(e, "Read");
            }
        }

        private uint OnWrite(IntPtr buffer, uint size, IntPtr written, uint timeout)
        {
            Marshal.WriteInt32(written, 0);
            if (Failure != null)
            {
                return StatusIoError;
            }
            try
            {
                byte[] bytes = new byte[size];
                Marshal.Copy(buffer, bytes, 0, (int)size);
                int taken = port.Write(bytes, bytes.Length, timeoutMs);
                if (taken < 0 || taken > bytes.Length)
                {
                    throw new InvalidOperationException(
                        "The port's Write took " + taken + " of " + bytes.Length + " bytes.");
                }
                Marshal.WriteInt32(written, taken);
                if (taken == 0)
                {
                    return StatusBusy;
                }
                Restart();
                return StatusOk;
            }
            catch (Exception e)
            {
                return Fail(e, "Write");
            }
        }

        private uint OnCheck()
        {
            return Failure != null ? StatusIoError : StatusOk;
        }

        private uint OnPrepare()
        {
            if (Failure != null)
            {
                return StatusIoError;
            }
            try
            {
                if (stream != null)
                {
                    stream.Discard();
                }
                Restart();
                return StatusOk;
            }
            catch (Exception e)
            {
                return Fail(e, "Discard");
            }
        }

        /// <summary>
        /// The PortInterface record of a ManagedPort, in unmanaged memory. It
        /// holds the port, and with it the delegates the record points at,
        /// until the engine over it is finalized (the engine holds a
        /// reference on it), then frees the memory.
        /// </summary>
        internal sealed class RecordHandle : SafeHandle
        {
            private readonly ManagedPort owner;

            internal RecordHandle(ManagedPort owner) : base(IntPtr.Zero, true)
            {
                this.owner = owner;
                int size = NativeTables.PortWords * IntPtr.Size;
                IntPtr record = Marshal.AllocHGlobal(size);
                for (int offset = 0; offset < size; offset += IntPtr.Size)
                {
                    Marshal.WriteIntPtr(record, offset, IntPtr.Zero);
                }
                // A handle word that is not 0: the port can carry bytes.
                Marshal.WriteIntPtr(record, NativeTables.PortHandleWord * IntPtr.Size, new IntPtr(1));
                Marshal.WriteIntPtr(record, NativeTables.PortReadWord * IntPtr.Size,
                                    Marshal.GetFunctionPointerForDelegate(owner.read));
                Marshal.WriteIntPtr(record, NativeTables.PortWriteWord * IntPtr.Size,
                                    Marshal.GetFunctionPointerForDelegate(owner.write));
                Marshal.WriteIntPtr(record, NativeTables.PortWriteCheckWord * IntPtr.Size,
                                    Marshal.GetFunctionPointerForDelegate(owner.check));
                Marshal.WriteIntPtr(record, NativeTables.PortPrepareHookWord * IntPtr.Size,
                                    Marshal.GetFunctionPointerForDelegate(owner.prepare));
                SetHandle(record);
            }

            public override bool IsInvalid
            {
                get { return handle == IntPtr.Zero; }
            }

            protected override bool ReleaseHandle()
            {
                Marshal.FreeHGlobal(handle);
                GC.KeepAlive(owner);
                return true;
            }
        }
    }
}
