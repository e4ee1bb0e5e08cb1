// Finding libprncfg and libprncfg-port and declaring their functions for JNA.
package org.prncfg;

import com.sun.jna.Callback;
import com.sun.jna.Library;
import com.sun.jna.Native;
import com.sun.jna.NativeLibrary;
import com.sun.jna.Platform;
import com.sun.jna.Pointer;
import com.sun.jna.ptr.PointerByReference;
import java.io.File;
import java.io.IOException;
import java.io.InputStream;
import java.nio.file.Files;
import java.nio.file.Path;
import java.nio.file.StandardCopyOption;
import java.util.ArrayList;
import java.util.List;

final class Libraries {
  private Libraries() {}

  /** The exports of libprncfg. */
  interface Core extends Library {
    Pointer Initialize(Pointer port);

    void Finalize(PointerByReference engine);

    int RegisterCallback(Pointer engine, ProgressFunction callback, Pointer context);

    int UnregisterCallback(Pointer engine);

    int GetMemorySwitchSettings(Pointer engine, int count, Pointer records);

    int SetMemorySwitchSettings(Pointer engine, int count, Pointer records);

    int GetPrinterSetting(Pointer engine, Pointer setting);

    int SetPrinterSetting(Pointer engine, Pointer setting);
  }

  /** The exports of libprncfg-port this binding uses. */
  interface Ports extends Library {
    int PrncfgPortOpen(
        byte[] uri, int timeoutMs, PointerByReference port, byte[] message, int messageSize);

    Pointer PrncfgPortRecord(Pointer port);

    void PrncfgPortClose(PointerByReference port);
  }

  // The host's functions of prncfg.h, in the default C convention that
  // PRNCFG_CALL spells out (a plain Library callback is cdecl on 32-bit Windows).
  interface ProgressFunction extends Callback {
    int invoke(int percent, Pointer context);
  }

  interface ReadFunction extends Callback {
    int invoke(Pointer buffer, int size, Pointer received, int timeout);
  }

  interface WriteFunction extends Callback {
    int invoke(Pointer buffer, int size, Pointer written, int timeout);
  }

  interface StatusFunction extends Callback {
    int invoke();
  }

  private static volatile Core core;
  private static volatile Ports ports;

  static Core core() {
    Core loaded = core;
    if (loaded == null) {
      synchronized (Libraries.class) {
        if (core == null) {
          core = Native.load(find("prncfg", "PRNCFG_LIBRARY"), Core.class);
        }
        loaded = core;
      }
    }
    return loaded;
  }

  static Ports ports() {
    Ports loaded = ports;
    if (loaded == null) {
      // Every printer needs the engine: a missing libprncfg is reported first.
      core();
      synchronized (Libraries.class) {
        if (ports == null) {
          ports = Native.load(find("prncfg-port", "PRNCFG_PORT_LIBRARY"), Ports.class);
        }
        loaded = ports;
      }
    }
    return loaded;
  }

  /** The file name the system gives the library {@code stem} of soname 0. */
  static String fileName(String stem) {
    if (Platform.isWindows()) {
      return stem + ".dll";
    }
    if (Platform.isMac()) {
      return "lib" + stem + ".0.dylib";
    }
    if (Platform.isAndroid()) {
      // An app's native libraries are unversioned files of its own lib folder.
      return "lib" + stem + ".so";
    }
    return "lib" + stem + ".so.0";
  }

  // The library as JNA loads it, in the order of docs/bindings.md: the file
  // that $variable names, the file beside this jar, the copy in this jar's
  // folder for the platform (linux-x86-64/, win32-x86-64/...), or the name that
  // jna.library.path and the system's folders are searched for.
  private static String find(String stem, String variable) {
    String override = System.getenv(variable);
    if (override != null && !override.isEmpty()) {
      try {
        NativeLibrary.getInstance(override);
      } catch (UnsatisfiedLinkError e) {
        throw new PrncfgException(
            variable + "=" + override + " could not be loaded: " + e.getMessage(), e);
      }
      return override;
    }
    List<String> tried = new ArrayList<>();
    String beside = besideTheJar(stem, tried);
    if (beside != null) {
      return beside;
    }
    String bundled = extracted(stem, tried);
    if (bundled != null) {
      return bundled;
    }
    String name = fileName(stem);
    tried.add(name + " in jna.library.path and the system's folders");
    try {
      NativeLibrary.getInstance(name);
      return name;
    } catch (UnsatisfiedLinkError e) {
      throw new PrncfgException(
          stem
              + " was not found: looked for "
              + String.join(", ", tried)
              + " ("
              + Platform.RESOURCE_PREFIX
              + "); install it, or name its file in "
              + variable
              + " or its folder in jna.library.path",
          e);
    }
  }

  private static String besideTheJar(String stem, List<String> tried) {
    try {
      java.security.CodeSource source = Libraries.class.getProtectionDomain().getCodeSource();
      if (source == null || source.getLocation() == null) {
        return null;
      }
      File location = new File(source.getLocation().toURI());
      File folder = location.isDirectory() ? location : location.getParentFile();
      if (folder == null) {
        return null;
      }
      File file = new File(folder, fileName(stem));
      tried.add(file.getPath());
      return file.isFile() ? file.getAbsolutePath() : null;
    } catch (java.net.URISyntaxException | IllegalArgumentException | SecurityException e) {
      // A jar that is not a file (inside another archive, on the network) has
      // no folder to look in.
      return null;
    }
  }

  // A library the jar carries in its folder for this platform (linux-x86-64/,
  // win32-x86-64/...), copied under its own name into one folder of this
  // process, so that libprncfg-port finds libprncfg beside it.
  private static Path extractedFolder;

  private static synchronized String extracted(String stem, List<String> tried) {
    String resourceName = Platform.isWindows() ? stem + ".dll" : System.mapLibraryName(stem);
    String resource = Platform.RESOURCE_PREFIX + "/" + resourceName;
    tried.add(resource + " in the jar");
    try (InputStream in = Libraries.class.getClassLoader().getResourceAsStream(resource)) {
      if (in == null) {
        return null;
      }
      if (extractedFolder == null) {
        extractedFolder = Files.createTempDirectory("prncfg-native");
        extractedFolder.toFile().deleteOnExit();
      }
      Path file = extractedFolder.resolve(resourceName);
      Files.copy(in, file, StandardCopyOption.REPLACE_EXISTING);
      File copy = file.toFile();
      copy.deleteOnExit();
      return copy.getAbsolutePath();
    } catch (IOException e) {
      throw new PrncfgException(
          resource + " could not be copied out of the jar: " + e.getMessage(), e);
    }
  }
}
