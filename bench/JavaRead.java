// Times readSwitches(1..8) through the Java binding: the median of READS
// reads in one JVM, in microseconds. bench/java_read.sh runs it beside a
// plain C host of the same libraries.
//   java -cp prncfg.jar:jna.jar:. JavaRead open|socket URI READS
import java.net.Socket;
import java.util.Arrays;
import org.prncfg.Printer;
import org.prncfg.SocketPort;

public class JavaRead {
  public static void main(String[] arguments) throws Exception {
    String how = arguments[0];
    String uri = arguments[1];
    int reads = Integer.parseInt(arguments[2]);
    Socket socket = null;
    Printer printer;
    if (how.equals("socket")) {
      String[] hostPort = uri.substring("tcp:".length()).split(":");
      socket = new Socket(hostPort[0], Integer.parseInt(hostPort[1]));
      printer = Printer.over(new SocketPort(socket));
    } else {
      printer = Printer.open(uri);
    }
    double[] times = new double[reads];
    try (printer) {
      for (int i = 0; i < reads; ++i) {
        long start = System.nanoTime();
        printer.readSwitches();
        times[i] = (System.nanoTime() - start) / 1000.0;
      }
    } finally {
      if (socket != null) {
        socket.close();
      }
    }
    Arrays.sort(times);
    double median =
        reads % 2 == 1 ? times[reads / 2] : (times[reads / 2 - 1] + times[reads / 2]) / 2;
    System.out.printf("%.1f%n", median);
  }
}
