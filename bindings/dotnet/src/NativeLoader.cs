// Where the binding finds libprncfg and libprncfg-port, in the order of
// docs/bindings.md: the file PRNCFG_LIBRARY or PRNCFG_PORT_LIBRARY names,
// then beside Prncfg.Net.dll and in the package's folders
// (PackageLibraries), then the system's folders. A named file is loaded by
// its full path before any import is bound: the imports name the libraries
// plainly (mapped by Prncfg.Net.dll.config on Mono, resolved by
// NativeLibraryResolver on .NET), and the system's loader gives a library
// that is already loaded for its name (its soname on Linux, its file name on
// Windows). That works the same on Mono, which has no NativeLibrary, on .NET
// Framework and on .NET.
using System;
using System.Runtime.InteropServices;

namespace Prncfg
{
    internal static class NativeLoader
    {
        private static readonly object Gate = new object();
        private static bool loaded;

        private static bool OnWindows
        {
            get { return Environment.OSVersion.Platform != PlatformID.Unix; }
        }

        /// <summary>Loads libprncfg and libprncfg-port as above, once.</summary>
        /// <exception cref="DllNotFoundException">A variable names a file that does not load.</exception>
        internal static void Load()
        {
            lock (Gate)
            {
                if (!loaded)
                {
                    bool engineNamed = LoadNamed("PRNCFG_LIBRARY");
                    bool portNamed = LoadNamed("PRNCFG_PORT_LIBRARY");
                    PackageLibraries.Preload(typeof(NativeLoader).Assembly, engineNamed, portNamed);
                    loaded = true;
                }
            }
        }

        /// <summary>
        /// The runtime's own exception for a library found nowhere names the
        /// library and nothing else; this one also says where the binding
        /// looked and how to point it at the files.
        /// </summary>
        internal static DllNotFoundException NotFound(DllNotFoundException e)
        {
            bool windows = OnWindows;
            string engine = windows ? "prncfg.dll" : "libprncfg.so.0";
            string ports = windows ? "prncfg-port.dll" : "libprncfg-port.so.0";
            string rid = (windows ? "win-" : "linux-") + (IntPtr.Size == 8 ? "x64" : "x86");
            string location = typeof(NativeLoader).Assembly.Location;
            string beside = string.IsNullOrEmpty(location)
                                ? "beside Prncfg.Net.dll"
                                : "beside Prncfg.Net.dll in " + System.IO.Path.GetDirectoryName(
                                                                    System.IO.Path.GetFullPath(location));
            // Mono's words go on with " assembly:<unknown assembly> type:...".
            string missing = e.Message;
            int tail = missing.IndexOf(" assembly:", StringComparison.Ordinal);
            if (tail > 0)
            {
                missing = missing.Substring(0, tail);
            }
            return new DllNotFoundException(
                "prncfg's native libraries were not found (" + missing + "): " + engine + " and " + ports +
                    " were looked for " + beside + ", in runtimes/" + rid +
                    "/native there and in its NuGet package, and where the system's loader looks" +
                    (windows ? " (the program's folder, PATH)" : " (LD_LIBRARY_PATH, the system's folders)") +
                    "; install them, or name their files in PRNCFG_LIBRARY and PRNCFG_PORT_LIBRARY.",
                e);
        }

        private static bool LoadNamed(string variable)
        {
            string named = Environment.GetEnvironmentVariable(variable);
            if (string.IsNullOrEmpty(named))
            {
                return false;
            }
            string error = LoadFile(named);
            if (error != null)
            {
                throw new DllNotFoundException(variable + "=" + named + " could not be loaded: " + error);
            }
            return true;
        }

        // Null when the file loaded, else the system's words for why not.
        private static string LoadFile(string path)
        {
            if (OnWindows)
            {
                return LoadLibraryW(path) != IntPtr.Zero
                           ? null
                           : new System.ComponentModel.Win32Exception(Marshal.GetLastWin32Error()).Message;
            }
            const int RtldNow = 2;
            const int RtldGlobal = 0x100;
            try
            {
                if (DlOpen(path, RtldNow | RtldGlobal) != IntPtr.Zero)
                {
                    return null;
                }
                return Marshal.PtrToStringAnsi(DlError()) ?? "dlopen failed";
            }
            catch (DllNotFoundException)
            {
                // glibc 2.34 and later keep dlopen in libc itself.
                if (LibcDlOpen(path, RtldNow | RtldGlobal) != IntPtr.Zero)
                {
                    return null;
                }
                return Marshal.PtrToStringAnsi(LibcDlError()) ?? "dlopen failed";
            }
        }

        [DllImport("kernel32", CharSet = CharSet.Unicode, SetLastError = true, EntryPoint = "LoadLibraryW")]
        private static extern IntPtr LoadLibraryW(string path);

        [DllImport("libdl.so.2", EntryPoint = "dlopen")]
        private static extern IntPtr DlOpen([MarshalAs(UnmanagedType.LPStr)] string path, int flags);

        [DllImport("libdl.so.2", EntryPoint = "dlerror")]
        private static extern IntPtr DlError();

        [DllImport("libc.so.6", EntryPoint = "dlopen")]
        private static extern IntPtr LibcDlOpen([MarshalAs(UnmanagedType.LPStr)] string path, int flags);

        [DllImport("libc.so.6", EntryPoint = "dlerror")]
        private static extern IntPtr LibcDlError();
    }
}
