// A one-file program against the packaged jar: reads switch 5 of the printer
// whose port URI it is given.
import java.util.Map;
import org.prncfg.Printer;

public class JavaHost {
  public static void main(String[] arguments) {
    try (Printer printer = Printer.open(arguments[0], 2000)) {
      Map<Integer, String> bits = printer.readSwitches(5);
      System.out.println("switch 5: " + bits.get(5));
    }
  }
}
