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
                // The process went away; the log ends here.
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

  /** Stops the server and gives every command it understood: "read 5", "enter", "set 5"... */
  List<String> stopAndReadLog() throws InterruptedException {
    close();
    logReader.join(5000);
    synchronized (log) {
      return new ArrayList<>(log);
    }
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
