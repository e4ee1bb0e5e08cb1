// Every native function the binding calls, declared once. The libraries are
// named plainly: prncfg.dll and prncfg-port.dll beside the program on
// Windows; on Linux Mono maps the names through Prncfg.Net.dll.config and
// .NET through NativeLibraryResolver to libprncfg.so.0 and libprncfg-port.so.0.
//
// Every pointer is an IntPtr or a SafeHandle and every record a byte array
// laid out from the generated sizes, so the one AnyCPU assembly matches the
// 32-bit and the 64-bit library. Every function and the callback are cdecl,
// the convention the headers spell PRNCFG_CALL.
using System;
using System.Runtime.InteropServices;

namespace Prncfg
{
    internal static class NativeMethods
    {
        internal const string EngineLibrary = "prncfg";
        internal const string PortLibrary = "prncfg-port";

        static NativeMethods()
        {
            NativeLibraryResolver.Register(typeof(NativeMethods).Assembly);
        }

        // Called on the thread of the operation with no lock held; the result
        // is ignored by the library.
        [UnmanagedFunctionPointer(CallingConvention.Cdecl)]
        internal delegate int ProgressCallback(int percent, IntPtr context);

        [DllImport(EngineLibrary, CallingConvention = CallingConvention.Cdecl, ExactSpelling = true)]
        internal static extern IntPtr Initialize(IntPtr port);

        [DllImport(EngineLibrary, CallingConvention = CallingConvention.Cdecl, ExactSpelling = true)]
        internal static extern void Finalize(ref IntPtr engine);

        [DllImport(EngineLibrary, CallingConvention = CallingConvention.Cdecl, ExactSpelling = true)]
        internal static extern int RegisterCallback(EngineHandle engine, ProgressCallback callback,
                                                    IntPtr context);

        [DllImport(EngineLibrary, CallingConvention = CallingConvention.Cdecl, ExactSpelling = true)]
        internal static extern int UnregisterCallback(EngineHandle engine);

        // records: count records of NativeTables.SwitchRecordSize bytes each.
        [DllImport(EngineLibrary, CallingConvention = CallingConvention.Cdecl, ExactSpelling = true)]
        internal static extern int GetMemorySwitchSettings(EngineHandle engine, int count,
                                                           [In, Out] byte[] records);

        [DllImport(EngineLibrary, CallingConvention = CallingConvention.Cdecl, ExactSpelling = true)]
        internal static extern int SetMemorySwitchSettings(EngineHandle engine, int count,
                                                           [In] byte[] records);

        // setting: NativeTables.SettingSize bytes.
        [DllImport(EngineLibrary, CallingConvention = CallingConvention.Cdecl, ExactSpelling = true)]
        internal static extern int GetPrinterSetting(EngineHandle engine, [In, Out] byte[] setting);

        [DllImport(EngineLibrary, CallingConvention = CallingConvention.Cdecl, ExactSpelling = true)]
        internal static extern int SetPrinterSetting(EngineHandle engine, [In] byte[] setting);

        // uri and message are NUL-terminated UTF-8, marshalled by hand so that
        // every runtime passes the same bytes whatever its default encoding.
        [DllImport(PortLibrary, CallingConvention = CallingConvention.Cdecl, ExactSpelling = true)]
        internal static extern int PrncfgPortOpen([In] byte[] uri, uint timeoutMs, out PortHandle port,
                                                  [Out] byte[] message, uint messageSize);

        [DllImport(PortLibrary, CallingConvention = CallingConvention.Cdecl, ExactSpelling = true)]
        internal static extern IntPtr PrncfgPortRecord(PortHandle port);

        [DllImport(PortLibrary, CallingConvention = CallingConvention.Cdecl, ExactSpelling = true)]
        internal static extern void PrncfgPortClose(ref IntPtr port);
    }
}
