// prncfg-sim processes started and stopped by the tests, state files for the
// in-process sim: port, and ports that record or break.
package org.prncfg;

import static org.junit.jupiter.api.Assertions.fail;

import java.io.BufferedReader;
import java.io.IOException;
import java.io.InputStreamReader;
import java.net.Socket;
import java.nio.charset.StandardCharsets;
import java.nio.file.Files;
import java.nio.file.Path;
import java.util.ArrayList;
import java.util.List;
import java.util.Map;
import java.util.concurrent.TimeUnit;

final class Sim implements AutoCloseable {
  private final Process process;
  private final List<String> log = new ArrayList<>();
  // Why the log stopped before the end of the sim's stderr; null while it is
  // read, or when it was read to its end.
  private volatile IOException logCut;
  private final Thread logReader;
  final String uri;

  /** A prncfg-sim on a free TCP port of 127.0.0.1, with these options of its own. */
  Sim(String... options) throws IOException {
    String program = System.getenv("PRNCFG_SIM");
    if (program == null || program.isEmpty()) {
      fail("PRNCFG_SIM does not name prncfg-sim");
    }
    List<String> command = new ArrayList<>(List.of(program, "--tcp", "0", "--verbose"));
    command.addAll(List.of(options));
    process = new ProcessBuilder(command).start();
    logReader =
        new Thread(
            () -> {
              try (BufferedReader err =
                  new BufferedReader(
                      new InputStreamReader(process.getErrorStream(), StandardCharsets.UTF_8))) {
                for (String line; (line = err.readLine()) != null; ) {
                  synchronized (log) {
                    log.add(line.replaceFirst("^prncfg-sim: ", ""));
                  }
                }
              } catch (IOException e) {
                logCut = e;
              }
            });
    logReader.start();
    BufferedReader out =
        new BufferedReader(new InputStreamReader(process.getInputStream(), StandardCharsets.UTF_8));
    String first = out.readLine();
    if (first == null || !first.startsWith("listening ")) {
      close();
      fail("prncfg-sim did not start: " + first + " " + log);
    }
    uri = first.substring("listening ".length()).trim();
  }

  Socket connect() throws IOException {
    String[] hostPort = uri.substring("tcp:".length()).split(":");
    return new Socket(hostPort[0], Integer.parseInt(hostPort[1]));
  }

  /**
   * Stops the server and gives every command it understood: "read 5", "enter", "set 5"...
   *
   * <p>The sim logs a command before it answers it, so once a reply has come its
   * line is in the pipe, but perhaps not yet read from it. Process.destroy() closes
   * the pipe at once and would throw such lines away: the sim is sent SIGTERM
   * through its handle instead, which leaves the pipe open, and its stderr is read
   * to the end, which comes when the sim has gone.
   */
  List<String> stopAndReadLog() throws InterruptedException {
    process.toHandle().destroy();
    long waitMs = 5000L * timeScale();
    if (!process.waitFor(waitMs, TimeUnit.MILLISECONDS)) {
      close();
      fail("prncfg-sim did not stop within " + waitMs + " ms of SIGTERM");
    }
    logReader.join(waitMs);
    boolean unfinished = logReader.isAlive();
    close();
    if (unfinished || logCut != null) {
      fail("the log of prncfg-sim was not read to its end: " + (unfinished ? "still reading" : logCut));
    }
    synchronized (log) {
      return new ArrayList<>(log);
    }
  }

  // PRNCFG_TEST_TIME_SCALE, 1 to 100, as every test's waits are scaled.
  private static long timeScale() {
    String scale = System.getenv("PRNCFG_TEST_TIME_SCALE");
    double factor = scale == null || scale.isEmpty() ? 1.0 : Double.parseDouble(scale);
    return Math.round(Math.min(Math.max(factor, 1.0), 100.0));
  }

  @Override
  public void close() {
    process.destroy();
    try {
      if (!process.waitFor(5, TimeUnit.SECONDS)) {
        process.destroyForcibly().waitFor();
      }
    } catch (InterruptedException e) {
      process.destroyForcibly();
      Thread.currentThread().interrupt();
    }
  }

  /** A sim: URI over a state file holding these switches, with sim: options (a&b) or none. */
  static String state(Path folder, Map<Integer, String> switches, String options)
      throws IOException {
    StringBuilder json = new StringBuilder("{\"switches\": {");
    String separator = "";
    for (Map.Entry<Integer, String> entry : switches.entrySet()) {
      json.append(separator).append('"').append(entry.getKey()).append("\": \"");
      json.append(entry.getValue()).append('"');
      separator = ", ";
    }
    json.append("}}");
    Path file = Files.createTempFile(folder, "state", ".json");
    Files.writeString(file, json.toString());
    return "sim:" + file + (options.isEmpty() ? "" : "?" + options);
  }
}
