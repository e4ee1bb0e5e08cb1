// Where the binding finds the libraries, each case in a JVM of its own.
package org.prncfg;

import static org.junit.jupiter.api.Assertions.assertEquals;
import static org.junit.jupiter.api.Assertions.assertTrue;

import java.io.File;
import java.nio.charset.StandardCharsets;
import java.nio.file.Files;
import java.nio.file.Path;
import java.nio.file.Paths;
import java.util.ArrayList;
import java.util.List;
import java.util.Map;
import java.util.concurrent.TimeUnit;
import org.junit.jupiter.api.Test;

class LookupTest {
  /** Run by the JVMs below: reads switch 5 of sim: and prints it, or the error. */
  public static void main(String[] arguments) {
    try (Printer printer = Printer.open("sim:")) {
      System.out.println("read " + printer.readSwitches(5));
    } catch (PrncfgException e) {
      System.out.println(e.getClass().getSimpleName() + ": " + e.getMessage());
    }
  }

  private static String run(Map<String, String> environment, String... javaOptions)
      throws Exception {
    return runWith(System.getenv("PRNCFG_TEST_CLASS_PATH"), environment, javaOptions);
  }

  private static String runWith(
      String classPath, Map<String, String> environment, String... javaOptions) throws Exception {
    List<String> command = new ArrayList<>();
    command.add(Paths.get(System.getProperty("java.home"), "bin", "java").toString());
    command.addAll(List.of(javaOptions));
    command.add("-cp");
    command.add(classPath);
    command.add(LookupTest.class.getName());
    ProcessBuilder builder = new ProcessBuilder(command).redirectErrorStream(true);
    builder.environment().remove("PRNCFG_LIBRARY");
    builder.environment().remove("PRNCFG_PORT_LIBRARY");
    builder.environment().remove("LD_LIBRARY_PATH");
    builder.environment().putAll(environment);
    Process process = builder.start();
    String output = new String(process.getInputStream().readAllBytes(), StandardCharsets.UTF_8);
    assertTrue(process.waitFor(60, TimeUnit.SECONDS));
    return output.trim();
  }

  private static String plainJar() {
    return Paths.get("bindings", "java", "prncfg-" + NativeTables.VERSION + ".jar").toString();
  }

  private static String library(String stem) {
    for (String folder : System.getenv("PRNCFG_TEST_LIBRARY_PATH").split(File.pathSeparator)) {
      Path file = Paths.get(folder, Libraries.fileName(stem));
      if (file.toFile().exists()) {
        return file.toString();
      }
    }
    throw new AssertionError(stem + " is not in PRNCFG_TEST_LIBRARY_PATH");
  }

  @Test
  void jnaLibraryPathFindsBothLibrariesByTheirSonames() throws Exception {
    String path = System.getenv("PRNCFG_TEST_LIBRARY_PATH");
    assertEquals("read {5=00000000}", run(Map.of(), "-Djna.library.path=" + path));
  }

  @Test
  void theVariablesNameTheFilesAndComeFirst() throws Exception {
    Map<String, String> both =
        Map.of("PRNCFG_LIBRARY", library("prncfg"), "PRNCFG_PORT_LIBRARY", library("prncfg-port"));
    assertEquals("read {5=00000000}", run(both, "-Djna.library.path=/nonexistent"));
    String wrong = run(Map.of("PRNCFG_LIBRARY", "/nonexistent/libprncfg.so.0"));
    assertTrue(
        wrong.startsWith("PrncfgException: PRNCFG_LIBRARY=/nonexistent/libprncfg.so.0 could not be loaded"),
        wrong);
  }

  @Test
  void theJarsFolderForThePlatformServesWhenNothingElseDoes() throws Exception {
    // The binding's classes from the jar that carries the libraries, instead of
    // the plain jar; nothing else names a library.
    List<String> classPath = new ArrayList<>();
    classPath.add(System.getenv("PRNCFG_TEST_NATIVE_JAR"));
    for (String entry : System.getenv("PRNCFG_TEST_CLASS_PATH").split(File.pathSeparator)) {
      if (!entry.endsWith(plainJar())) {
        classPath.add(entry);
      }
    }
    assertEquals(
        "read {5=00000000}",
        runWith(String.join(File.pathSeparator, classPath), Map.of(), "-Djna.library.path=/nonexistent"));
  }

  @Test
  void theLibrariesBesideTheJarAreFound() throws Exception {
    Path folder = Files.createTempDirectory("prncfg-beside");
    try {
      List<String> classPath = new ArrayList<>();
      for (String entry : System.getenv("PRNCFG_TEST_CLASS_PATH").split(File.pathSeparator)) {
        if (entry.endsWith(plainJar())) {
          Path copy = folder.resolve("prncfg.jar");
          Files.copy(Paths.get(entry), copy);
          entry = copy.toString();
        }
        classPath.add(entry);
      }
      for (String stem : new String[] {"prncfg", "prncfg-port"}) {
        Files.copy(Paths.get(library(stem)), folder.resolve(Libraries.fileName(stem)));
      }
      assertEquals(
          "read {5=00000000}",
          runWith(String.join(File.pathSeparator, classPath), Map.of(), "-Djna.library.path=/nonexistent"));
    } finally {
      try (var files = Files.list(folder)) {
        for (Path file : (Iterable<Path>) files::iterator) {
          Files.delete(file);
        }
      }
      Files.delete(folder);
    }
  }

  @Test
  void aLibraryFoundNowhereSaysWhereItWasLookedFor() throws Exception {
    String output = run(Map.of(), "-Djna.library.path=/nonexistent");
    assertTrue(output.startsWith("PrncfgException: prncfg was not found"), output);
    assertTrue(output.contains("PRNCFG_LIBRARY"), output);
    assertTrue(output.contains("jna.library.path"), output);
  }
}
