// The NuGet package Prncfg keeps the native libraries in runtimes/RID/native/,
// and its build/Prncfg.targets copies them beside a .NET Framework program (in
// x86\ and x64\ for an AnyCPU one). .NET reads runtimes/ itself; .NET Framework
// and Mono do not, so before the first call the libraries of the process's
// own system and bitness are loaded here by their full path, and the loader
// then finds them, already loaded, by the name it looks for. Libraries beside
// the assembly come first and need nothing: they are found by name.
using System;
using System.IO;
using System.Reflection;
using System.Runtime.InteropServices;

namespace Prncfg
{
    internal static class PackageLibraries
    {
        private const int RtldNow = 2;
        private const uint LoadWithAlteredSearchPath = 0x8;

        [DllImport("libdl.so.2", EntryPoint = "dlopen")]
        private static extern IntPtr DlOpen(string file, int mode);

        [DllImport("kernel32", EntryPoint = "LoadLibraryExW", CharSet = CharSet.Unicode)]
        private static extern IntPtr LoadLibraryEx(string file, IntPtr reserved, uint flags);

        // The folders searched after the assembly's own, in order: the
        // targets' copy for this bitness (Windows), then runtimes/RID/native
        // beside the assembly (a .NET SDK's output) and in the package the
        // assembly was loaded from (lib/net462/ -> runtimes/).
        private static string[] Folders(string assemblyFolder, bool windows, bool is64Bit)
        {
            string bitness = is64Bit ? "x64" : "x86";
            string native = Path.Combine("runtimes", (windows ? "win-" : "linux-") + bitness, "native");
            string package = Path.Combine(assemblyFolder, "..", "..", native);
            if (windows)
            {
                return new[] { Path.Combine(assemblyFolder, bitness), Path.Combine(assemblyFolder, native), package };
            }
            return new[] { Path.Combine(assemblyFolder, native), package };
        }

        private static readonly object Gate = new object();
        private static bool done;

        // Once per process, before the first call into the libraries.
        // named: the libraries a variable named, loaded already by NativeLoader.
        internal static void Preload(Assembly assembly, bool engineNamed, bool portNamed)
        {
            lock (Gate)
            {
                if (!done)
                {
                    done = true;
                    PreloadFrom(assembly, engineNamed, portNamed);
                }
            }
        }

        private static void PreloadFrom(Assembly assembly, bool engineNamed, bool portNamed)
        {
            try
            {
                string location = assembly.Location;
                if (string.IsNullOrEmpty(location))
                {
                    return; // loaded from bytes: nothing to look beside
                }
                bool windows = Environment.OSVersion.Platform != PlatformID.Unix &&
                               Environment.OSVersion.Platform != PlatformID.MacOSX;
                string[] names = windows ? new[] { "prncfg.dll", "prncfg-port.dll" }
                                         : new[] { "libprncfg.so.0", "libprncfg-port.so.0" };
                string assemblyFolder = Path.GetDirectoryName(Path.GetFullPath(location));
                if (File.Exists(Path.Combine(assemblyFolder, names[0])))
                {
                    return;
                }
                foreach (string folder in Folders(assemblyFolder, windows, IntPtr.Size == 8))
                {
                    string first = Path.GetFullPath(Path.Combine(folder, names[0]));
                    if (!File.Exists(first))
                    {
                        continue;
                    }
                    for (int i = 0; i < names.Length; ++i)
                    {
                        if (i == 0 ? engineNamed : portNamed)
                        {
                            continue;
                        }
                        string name = names[i];
                        string path = Path.GetFullPath(Path.Combine(folder, name));
                        if (File.Exists(path))
                        {
                            // A failure here is left to the call itself, which
                            // then reports the library it did not find.
                            if (windows)
                            {
                                LoadLibraryEx(path, IntPtr.Zero, LoadWithAlteredSearchPath);
                            }
                            else
                            {
                                DlOpen(path, RtldNow);
                            }
                        }
                    }
                    return;
                }
            }
            catch (Exception exception)
            {
                // A loader that cannot be reached (no libdl, a sandbox) leaves
                // the search to the runtime's own: this is only a shortcut.
                if (exception is OutOfMemoryException)
                {
                    throw;
                }
            }
        }
    }
}
