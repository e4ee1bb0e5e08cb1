// .NET (Core 3.0 and later) loads a DllImport by name from a list of guesses
// that, on Linux, ends at libprncfg.so: the link only the -dev package
// installs. This resolver points it at the run-time names, libprncfg.so.0 and
// libprncfg-port.so.0, first. It is reached by reflection so that the same
// source compiles, and the same assembly runs, on .NET Framework and Mono,
// which have no NativeLibrary (Mono reads Prncfg.Net.dll.config instead).
using System;
using System.Reflection;
using System.Runtime.InteropServices;

namespace Prncfg
{
    internal static class NativeLibraryResolver
    {
        private static MethodInfo tryLoad;

        internal static void Register(Assembly assembly)
        {
            // Windows finds prncfg.dll beside the program by the plain name.
            if (Environment.OSVersion.Platform != PlatformID.Unix)
            {
                return;
            }
            Type nativeLibrary = Type.GetType("System.Runtime.InteropServices.NativeLibrary", false);
            Type resolverType = Type.GetType("System.Runtime.InteropServices.DllImportResolver", false);
            if (nativeLibrary == null || resolverType == null)
            {
                return;
            }
            MethodInfo setResolver = nativeLibrary.GetMethod(
                "SetDllImportResolver", new[] { typeof(Assembly), resolverType });
            tryLoad = nativeLibrary.GetMethod(
                "TryLoad",
                new[] { typeof(string), typeof(Assembly), typeof(DllImportSearchPath?),
                        typeof(IntPtr).MakeByRefType() });
            if (setResolver == null || tryLoad == null)
            {
                return;
            }
            Delegate resolver = Delegate.CreateDelegate(
                resolverType, typeof(NativeLibraryResolver).GetMethod(
                                  "Resolve", BindingFlags.NonPublic | BindingFlags.Static));
            try
            {
                setResolver.Invoke(null, new object[] { assembly, resolver });
            }
            catch (TargetInvocationException)
            {
                // A resolver is already set for this assembly (by its host);
                // that one decides.
            }
        }

        // The DllImportResolver: a zero result lets the runtime's own search go on.
        private static IntPtr Resolve(string name, Assembly assembly, DllImportSearchPath? searchPath)
        {
            string soname;
            if (name == NativeMethods.EngineLibrary)
            {
                soname = "libprncfg.so.0";
            }
            else if (name == NativeMethods.PortLibrary)
            {
                soname = "libprncfg-port.so.0";
            }
            else
            {
                return IntPtr.Zero;
            }
            object[] arguments = { soname, assembly, searchPath, IntPtr.Zero };
            bool loaded = (bool)tryLoad.Invoke(null, arguments);
            return loaded ? (IntPtr)arguments[3] : IntPtr.Zero;
        }
    }
}
