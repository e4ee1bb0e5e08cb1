// The shared case table of every binding (tests/bindings/cases.json, described
// in docs/bindings.md), one dynamic test per case, on the sim: printer.
package org.prncfg;

import static org.junit.jupiter.api.Assertions.assertEquals;
import static org.junit.jupiter.api.Assertions.assertInstanceOf;
import static org.junit.jupiter.api.Assertions.assertNull;
import static org.junit.jupiter.api.Assertions.assertThrows;
import static org.junit.jupiter.api.Assertions.assertTrue;
import static org.junit.jupiter.api.Assertions.fail;

import com.google.gson.JsonArray;
import com.google.gson.JsonElement;
import com.google.gson.JsonObject;
import com.google.gson.JsonParser;
import java.io.Reader;
import java.nio.charset.StandardCharsets;
import java.nio.file.Files;
import java.nio.file.Path;
import java.nio.file.Paths;
import java.util.ArrayList;
import java.util.LinkedHashMap;
import java.util.List;
import java.util.Map;
import java.util.stream.Stream;
import org.junit.jupiter.api.Assumptions;
import org.junit.jupiter.api.DynamicContainer;
import org.junit.jupiter.api.DynamicTest;
import org.junit.jupiter.api.TestFactory;

class CasesTest {
  private static JsonObject table() throws Exception {
    Path file = Paths.get(System.getenv("PRNCFG_SOURCE_DIR"), "tests", "bindings", "cases.json");
    try (Reader reader = Files.newBufferedReader(file, StandardCharsets.UTF_8)) {
      return JsonParser.parseReader(reader).getAsJsonObject();
    }
  }

  @TestFactory
  Stream<DynamicContainer> everyCaseOfTheTable() throws Exception {
    List<DynamicContainer> cases = new ArrayList<>();
    for (JsonElement element : table().getAsJsonArray("cases")) {
      JsonObject entry = element.getAsJsonObject();
      List<DynamicTest> ways = new ArrayList<>();
      ways.add(DynamicTest.dynamicTest("sim:", () -> run(entry, false)));
      // The same faults served by prncfg-sim over TCP, but for the busy ones,
      // which a line shows differently, and for open, which names its own URI.
      String port = entry.has("port") ? entry.get("port").getAsString() : "sim:";
      if (!entry.get("call").getAsString().equals("open") && !port.contains("busy")) {
        ways.add(DynamicTest.dynamicTest("prncfg-sim", () -> run(entry, true)));
      }
      if (refusal(entry.getAsJsonObject("expect"))) {
        ways.add(DynamicTest.dynamicTest("own port", () -> refusedBeforeThePort(entry)));
      }
      cases.add(DynamicContainer.dynamicContainer(entry.get("id").getAsString(), ways));
    }
    return cases.stream();
  }

  private static boolean refusal(JsonObject expect) {
    return expect.has("refused") && !expect.get("refused").getAsString().equals("type");
  }

  // The case's timeout, stretched for a loaded machine as every test's waits are.
  private static int timeout(JsonObject entry) {
    String scale = System.getenv("PRNCFG_TEST_TIME_SCALE");
    double factor = scale == null || scale.isEmpty() ? 1.0 : Double.parseDouble(scale);
    return (int) Math.round(entry.get("timeoutMs").getAsInt() * Math.max(1.0, factor));
  }

  private static void run(JsonObject entry, boolean served) throws Exception {
    if (entry.getAsJsonObject("expect").has("refused")
        && entry.getAsJsonObject("expect").get("refused").getAsString().equals("type")) {
      Assumptions.abort("Java's compiler refuses a value of the wrong type");
    }
    if (entry.get("call").getAsString().equals("open")) {
      step(null, entry);
      return;
    }
    String uri = entry.has("port") ? entry.get("port").getAsString() : "sim:";
    Sim server = null;
    if (served) {
      List<String> options = new ArrayList<>();
      int query = uri.indexOf('?');
      if (query >= 0) {
        for (String fault : uri.substring(query + 1).split("&")) {
          String[] nameValue = fault.split("=", 2);
          options.add("--" + nameValue[0]);
          if (nameValue.length == 2) {
            options.add(nameValue[1]);
          }
        }
      }
      server = new Sim(options.toArray(new String[0]));
      uri = server.uri;
    }
    try (Printer printer =
        entry.has("timeoutMs") ? Printer.open(uri, timeout(entry)) : Printer.open(uri)) {
      step(printer, entry);
      if (entry.has("then")) {
        for (JsonElement then : entry.getAsJsonArray("then")) {
          step(printer, then.getAsJsonObject());
        }
      }
    } finally {
      if (server != null) {
        server.close();
      }
    }
  }

  // A refused call is refused over a port of the program's own too, and the
  // port hears nothing of it.
  private static void refusedBeforeThePort(JsonObject entry) {
    List<String> calls = new ArrayList<>();
    PrinterPort recording =
        new PrinterPort() {
          @Override
          public int read(byte[] buffer, int timeoutMs) {
            calls.add("read");
            return 0;
          }

          @Override
          public int write(byte[] data, int length, int timeoutMs) {
            calls.add("write");
            return length;
          }

          @Override
          public void prepare() {
            calls.add("prepare");
          }
        };
    if (entry.get("call").getAsString().equals("open")) {
      JsonObject options = entry.has("options") ? entry.getAsJsonObject("options") : new JsonObject();
      if (options.has("timeoutMs")) {
        int timeoutMs = options.get("timeoutMs").getAsInt();
        assertThrows(IllegalArgumentException.class, () -> Printer.over(recording, timeoutMs));
      }
    } else {
      try (Printer printer = Printer.over(recording)) {
        step(printer, entry);
      }
    }
    assertEquals(List.of(), calls);
  }

  private interface Call {
    Object call();
  }

  private static void step(Printer printer, JsonObject step) {
    JsonArray args = step.getAsJsonArray("args");
    JsonObject options = step.has("options") ? step.getAsJsonObject("options") : new JsonObject();
    Call call = callOf(printer, step.get("call").getAsString(), args, options);
    JsonObject expect = step.getAsJsonObject("expect");
    if (expect.has("result")) {
      Object result = call.call();
      JsonElement wanted = expect.get("result");
      if (wanted.isJsonNull()) {
        assertNull(result);
      } else {
        assertEquals(mapOf(wanted.getAsJsonObject(), result), result);
        // Option results come in order; switch results are compared as maps.
        if (!wanted.getAsJsonObject().keySet().isEmpty()
            && !Character.isDigit(wanted.getAsJsonObject().keySet().iterator().next().charAt(0))) {
          assertEquals(
              new ArrayList<>(wanted.getAsJsonObject().keySet()),
              new ArrayList<>(((Map<?, ?>) result).keySet()));
        }
      }
    } else if (expect.has("refused")) {
      IllegalArgumentException e = assertThrows(IllegalArgumentException.class, call::call);
      if (expect.has("message")) {
        String message = expect.get("message").getAsString();
        assertTrue(e.getMessage().contains(message), e.getMessage() + " lacks " + message);
      }
    } else {
      checkError(assertThrows(PrncfgException.class, call::call), expect.getAsJsonObject("error"));
    }
  }

  private static Call callOf(Printer printer, String name, JsonArray args, JsonObject options) {
    boolean verify = !options.has("verify") || options.get("verify").getAsBoolean();
    switch (name) {
      case "open":
        return () -> {
          String uri = args.get(0).getAsString();
          Printer opened =
              options.has("timeoutMs")
                  ? Printer.open(uri, options.get("timeoutMs").getAsInt())
                  : Printer.open(uri);
          opened.close();
          return null;
        };
      case "readSwitches":
        {
          int[] numbers = args.size() == 0 ? new int[0] : numbers(args.get(0).getAsJsonArray());
          return () -> printer.readSwitches(numbers);
        }
      case "writeSwitches":
        {
          Map<Integer, String> switches = new LinkedHashMap<>();
          for (Map.Entry<String, JsonElement> e : args.get(0).getAsJsonObject().entrySet()) {
            switches.put(Integer.valueOf(e.getKey()), e.getValue().getAsString());
          }
          return () -> {
            printer.writeSwitches(switches, verify);
            return null;
          };
        }
      case "getSettings":
        {
          List<String> names = new ArrayList<>();
          if (args.size() > 0) {
            for (JsonElement e : args.get(0).getAsJsonArray()) {
              names.add(e.getAsString());
            }
          }
          return () -> printer.getSettings(names.toArray(new String[0]));
        }
      case "setSettings":
        {
          Map<String, Boolean> values = new LinkedHashMap<>();
          for (Map.Entry<String, JsonElement> e : args.get(0).getAsJsonObject().entrySet()) {
            values.put(e.getKey(), e.getValue().getAsBoolean());
          }
          boolean skipEnter = options.has("skipEnter") && options.get("skipEnter").getAsBoolean();
          boolean skipExit = options.has("skipExit") && options.get("skipExit").getAsBoolean();
          return () -> {
            printer.setSettings(values, skipEnter, skipExit, verify);
            return null;
          };
        }
      default:
        return fail("unknown call " + name);
    }
  }

  private static int[] numbers(JsonArray array) {
    int[] numbers = new int[array.size()];
    for (int i = 0; i < numbers.length; ++i) {
      numbers[i] = array.get(i).getAsInt();
    }
    return numbers;
  }

  // The expected result as the binding gives it: switch number or option name
  // to bits or state.
  private static Map<Object, Object> mapOf(JsonObject wanted, Object result) {
    Map<Object, Object> map = new LinkedHashMap<>();
    for (Map.Entry<String, JsonElement> e : wanted.entrySet()) {
      JsonElement value = e.getValue();
      if (value.getAsJsonPrimitive().isBoolean()) {
        map.put(e.getKey(), value.getAsBoolean());
      } else {
        map.put(Integer.valueOf(e.getKey()), value.getAsString());
      }
    }
    return map;
  }

  private static void checkError(PrncfgException thrown, JsonObject error) {
    String kind = error.has("kind") ? error.get("kind").getAsString() : "printer";
    if (kind.equals("port")) {
      PortException e = assertInstanceOf(PortException.class, thrown);
      if (error.has("code")) {
        assertEquals(error.get("code").getAsInt(), e.code());
      }
      if (error.has("name")) {
        assertEquals(error.get("name").getAsString(), e.name());
      }
      return;
    }
    PrinterException e = assertInstanceOf(PrinterException.class, thrown);
    assertEquals(kind.equals("readback"), e instanceof ReadBackException, thrown.toString());
    if (error.has("code")) {
      // Java's read-back error has code 0, where the table has none.
      int code = error.get("code").isJsonNull() ? 0 : error.get("code").getAsInt();
      assertEquals(code, e.code());
    }
    if (error.has("name")) {
      assertEquals(error.get("name").getAsString(), e.name());
    }
    if (error.has("meaning")) {
      assertEquals(error.get("meaning").getAsString(), e.meaning(), "meaning");
    }
    if (error.has("mayHaveChanged")) {
      assertEquals(error.get("mayHaveChanged").getAsBoolean(), e.mayHaveChanged(), "mayHaveChanged");
    }
    if (error.has("mayBeInUserSettingMode")) {
      assertEquals(
          error.get("mayBeInUserSettingMode").getAsBoolean(),
          e.mayBeInUserSettingMode(),
          "mayBeInUserSettingMode");
    }
    if (error.has("partial")) {
      assertEquals(mapOf(error.getAsJsonObject("partial"), null), e.partial());
    }
    if (error.has("message")) {
      String message = error.get("message").getAsString();
      assertTrue(e.getMessage().contains(message), e.getMessage() + " lacks " + message);
    }
    if (error.has("switch")) {
      ReadBackException readBack = (ReadBackException) e;
      assertEquals(error.get("switch").getAsInt(), readBack.switchNumber());
      assertEquals(error.get("sent").getAsString(), readBack.sent());
      assertEquals(error.get("held").getAsString(), readBack.held());
    }
  }
}
