// Printers of each kind for one test, over the same starting switches and
// faults, all closed (with their servers) when the test ends.
package org.prncfg;

import java.io.IOException;
import java.net.Socket;
import java.nio.file.Files;
import java.nio.file.Path;
import java.util.ArrayList;
import java.util.Collections;
import java.util.List;
import java.util.Map;

final class Rig implements AutoCloseable {
  /** How a test reaches its printer. */
  enum Kind {
    /** Printer.open("tcp:...") against prncfg-sim. */
    TCP,
    /** Printer.over(new SocketPort(...)) against prncfg-sim. */
    SOCKET,
    /** Printer.open("sim:STATE?...") in this process. */
    SIM
  }

  private final List<AutoCloseable> opened = new ArrayList<>();
  private final Path folder;
  Sim server;

  Rig() throws IOException {
    folder = Files.createTempDirectory("prncfg-java-test");
  }

  Printer open(Kind kind, Map<Integer, String> switches, int timeoutMs, String... faults)
      throws IOException {
    if (kind == Kind.SIM) {
      Printer printer = Printer.open(Sim.state(folder, switches, String.join("&", faults)), timeoutMs);
      opened.add(printer);
      return printer;
    }
    serve(switches, faults);
    if (kind == Kind.TCP) {
      Printer printer = Printer.open(server.uri, timeoutMs);
      opened.add(0, printer);
      return printer;
    }
    Socket socket = server.connect();
    opened.add(0, socket);
    Printer printer = Printer.over(new SocketPort(socket), timeoutMs);
    opened.add(0, printer);
    return printer;
  }

  /** A prncfg-sim holding these switches, with faults named as sim: names them. */
  Sim serve(Map<Integer, String> switches, String... faults) throws IOException {
    List<String> options = new ArrayList<>();
    options.add("--state");
    options.add(Sim.state(folder, switches, "").substring("sim:".length()));
    for (String fault : faults) {
      String[] nameValue = fault.split("=", 2);
      options.add("--" + nameValue[0]);
      if (nameValue.length == 2) {
        options.add(nameValue[1]);
      }
    }
    server = new Sim(options.toArray(new String[0]));
    opened.add(server);
    return server;
  }

  Printer open(Kind kind, Map<Integer, String> switches, String... faults) throws IOException {
    return open(kind, switches, 2000, faults);
  }

  Printer open(Kind kind) throws IOException {
    return open(kind, Collections.emptyMap());
  }

  @Override
  public void close() throws IOException {
    for (AutoCloseable resource : opened) {
      try {
        resource.close();
      } catch (IOException | RuntimeException e) {
        throw e;
      } catch (Exception e) {
        throw new IOException(e);
      }
    }
    opened.clear();
    try (var files = Files.list(folder)) {
      for (Path file : (Iterable<Path>) files::iterator) {
        Files.deleteIfExists(file);
      }
    }
    Files.deleteIfExists(folder);
  }
}
