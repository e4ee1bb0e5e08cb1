// The two native objects a Printer owns. A SafeHandle is released by its
// critical finalizer when Dispose was forgotten, and never while a native
// call that was given it is still running.
using System;
using System.Runtime.InteropServices;

namespace Prncfg
{
    /// <summary>An open port of libprncfg-port; closing it releases the connection.</summary>
    internal sealed class PortHandle : SafeHandle
    {
        // Made by the marshaller for PrncfgPortOpen's out parameter.
        private PortHandle() : base(IntPtr.Zero, true)
        {
        }

        public override bool IsInvalid
        {
            get { return handle == IntPtr.Zero; }
        }

        protected override bool ReleaseHandle()
        {
            IntPtr port = handle;
            NativeMethods.PrncfgPortClose(ref port);
            return true;
        }
    }

    /// <summary>
    /// An engine of libprncfg over a port's record. It holds a reference on
    /// its port, so the port is closed only after the engine is finalized,
    /// also when both are reached by the finalizer in the same collection.
    /// </summary>
    internal sealed class EngineHandle : SafeHandle
    {
        private readonly SafeHandle port;

        // port: a PortHandle of libprncfg-port or a ManagedPort's record.
        internal EngineHandle(IntPtr engine, SafeHandle port) : base(IntPtr.Zero, true)
        {
            bool added = false;
            port.DangerousAddRef(ref added);
            this.port = port;
            SetHandle(engine);
        }

        public override bool IsInvalid
        {
            get { return handle == IntPtr.Zero; }
        }

        protected override bool ReleaseHandle()
        {
            IntPtr engine = handle;
            NativeMethods.Finalize(ref engine);
            port.DangerousRelease();
            return true;
        }
    }
}
