package org.prncfg;

import com.sun.jna.Memory;
import com.sun.jna.Pointer;
import com.sun.jna.ptr.PointerByReference;
import java.lang.ref.Cleaner;
import java.nio.charset.StandardCharsets;
import java.util.Collections;
import java.util.LinkedHashMap;
import java.util.List;
import java.util.Map;
import java.util.TreeMap;
import java.util.concurrent.CopyOnWriteArrayList;
import java.util.stream.Collectors;

/**
 * One printer, reached through a port opened by URI ({@link #open(String, int)})
 * or through the program's own connection ({@link #over(PrinterPort, int)}):
 * reads and writes its memory switches and its sixteen printer options.
 *
 * <pre>{@code
 * try (Printer printer = Printer.open("tcp:192.168.1.50", 2000)) {
 *     Map<Integer, String> bits = printer.readSwitches(1, 5, 8);
 *     printer.writeSwitches(Map.of(5, "22222122"));
 * }
 * }</pre>
 *
 * <p>Values are those of the prncfg utility: a switch's bits are eight
 * characters, bit 8 first, each {@code 0} or {@code 1}, and {@code 2} in a write
 * leaves a bit as it is. Every argument is checked before anything is sent, and
 * every write is read back unless the caller says otherwise.
 *
 * <p>A printer is used by one thread at a time; calls from several threads on
 * one printer wait for each other. Separate printers are independent and work
 * at once on their own threads (the port library holds 32 open ports). Close the
 * printer to release its engine and the port {@code open} opened; one that is
 * not closed is released when it is collected.
 */
public final class Printer implements AutoCloseable {
  private static final Cleaner CLEANER = Cleaner.create();
  private static final int MESSAGE_SIZE = 512;
  // The write's progress reports are 0, 20, 40, 60, 80, 100; 60 comes once the
  // printer has acknowledged user setting mode, and only 100 says it was ended.
  private static final int USER_MODE_ENTERED = 60;
  private static final int USER_MODE_ENDED = 100;
  private static final String WRITE_NOT_HELD =
      "The printer did not take the write: read back, its switches do not hold the bits sent"
          + " (bits 8..1, 2 = left as it was).";
  private static final String SETTINGS_NOT_HELD =
      "The printer did not take the settings: read back, their switches do not hold the bits"
          + " sent (bits 8..1, 2 = left as it was).";
  private static final String STILL_IN_USER_MODE =
      "The printer may still be in user setting mode; switch it off and on before using it.";

  private final Resources resources;
  private final Cleaner.Cleanable cleanable;
  private final Libraries.Core core;
  private final int timeoutMs;
  private final List<ProgressListener> listeners = new CopyOnWriteArrayList<>();
  private boolean running;
  private boolean closed;
  // Written by the engine's callback on the thread that runs the operation.
  private int lastProgress;
  private RuntimeException listenerFailure;
  private Error listenerError;

  // Everything the engine calls into or holds, released once: by close() or,
  // for a printer that was never closed, by the cleaner. It holds no reference
  // to the Printer.
  private static final class Resources implements Runnable {
    final Libraries.Core core;
    final Libraries.Ports ports;
    final Pointer port;
    final PortBridge bridge;
    Pointer engine;
    Libraries.ProgressFunction progress;

    Resources(Libraries.Core core, Libraries.Ports ports, Pointer port, PortBridge bridge) {
      this.core = core;
      this.ports = ports;
      this.port = port;
      this.bridge = bridge;
    }

    @Override
    public void run() {
      // The engine goes first: the port record it points at must outlive it.
      if (engine != null) {
        core.Finalize(new PointerByReference(engine));
        engine = null;
      }
      if (bridge != null) {
        bridge.close();
      }
      if (ports != null && port != null) {
        ports.PrncfgPortClose(new PointerByReference(port));
      }
    }
  }

  private Printer(Resources resources, Pointer record, int timeoutMs) {
    this.resources = resources;
    this.core = resources.core;
    this.timeoutMs = timeoutMs;
    Pointer engine = core.Initialize(record);
    if (engine == null) {
      resources.run();
      throw new OutOfMemoryError("libprncfg could not create an engine");
    }
    resources.engine = engine;
    cleanable = CLEANER.register(this, resources);
    // The callback may only reach the Printer weakly: the cleaner's action holds
    // it, and it must not keep the Printer alive.
    java.lang.ref.WeakReference<Printer> self = new java.lang.ref.WeakReference<>(this);
    resources.progress =
        (percent, context) -> {
          Printer printer = self.get();
          if (printer != null) {
            printer.onProgress(percent);
          }
          return 0;
        };
    // The context is never dereferenced, but it must not be null.
    int result = core.RegisterCallback(engine, resources.progress, new Pointer(1));
    if (result != NativeTables.OK) {
      cleanable.clean();
      throw failure(result, false, false, false, Collections.emptyMap(), "", null);
    }
  }

  /**
   * Opens the printer's port with a timeout of 2000 ms; see {@link #open(String,
   * int)}.
   *
   * @param uri the port, as the utility's {@code --port} takes it
   * @return the open printer; close it to close the port
   * @throws PortException the port could not be opened; its message says why
   */
  public static Printer open(String uri) {
    return open(uri, Values.DEFAULT_TIMEOUT_MS);
  }

  /**
   * Opens the printer's port. Nothing is sent to the printer.
   *
   * @param uri the port, as the utility's {@code --port} takes it: {@code
   *     tcp:192.168.1.50[:9100]}, {@code serial:/dev/ttyUSB0?baud=38400}, {@code
   *     serial:COM3}, {@code usblp:/dev/usb/lp0} or {@code sim:[STATEFILE][?OPTIONS]}
   *     (the virtual printer, in this process)
   * @param timeoutMs how long a silent printer is waited for, 1 to 600000
   *     milliseconds; a TCP connection must be made within it too
   * @return the open printer; close it to close the port
   * @throws NullPointerException {@code uri} is null
   * @throws IllegalArgumentException {@code uri} holds a NUL character, or the
   *     timeout is out of range
   * @throws PortException the port could not be opened; its message says why
   * @throws PrncfgException libprncfg or libprncfg-port was not found
   */
  public static Printer open(String uri, int timeoutMs) {
    if (uri == null) {
      throw new NullPointerException("uri is null");
    }
    if (uri.indexOf('\0') >= 0) {
      throw new IllegalArgumentException("a port URI cannot hold a NUL character");
    }
    Values.timeout(timeoutMs);
    Libraries.Ports ports = Libraries.ports();
    byte[] encoded = uri.getBytes(StandardCharsets.UTF_8);
    byte[] terminated = new byte[encoded.length + 1];
    System.arraycopy(encoded, 0, terminated, 0, encoded.length);
    byte[] message = new byte[MESSAGE_SIZE];
    PointerByReference handle = new PointerByReference();
    int result = ports.PrncfgPortOpen(terminated, timeoutMs, handle, message, MESSAGE_SIZE);
    if (result != NativeTables.OK) {
      throw new PortException(result, text(message));
    }
    Pointer port = handle.getValue();
    Resources resources = new Resources(Libraries.core(), ports, port, null);
    try {
      return new Printer(resources, ports.PrncfgPortRecord(port), timeoutMs);
    } catch (RuntimeException | Error e) {
      resources.run();
      throw e;
    }
  }

  /**
   * A printer over the program's own port with a timeout of 2000 ms; see {@link
   * #over(PrinterPort, int)}.
   *
   * @param port the program's connection to the printer
   * @return the printer; closing it leaves the port open
   */
  public static Printer over(PrinterPort port) {
    return over(port, Values.DEFAULT_TIMEOUT_MS);
  }

  /**
   * A printer over the program's own port: a USB or Bluetooth connection on
   * Android, its own serial port on the desktop, or a {@link SocketPort}. Nothing
   * is sent.
   *
   * @param port the program's connection to the printer; it stays the program's,
   *     and closing the printer leaves it open
   * @param timeoutMs how long a silent printer is waited for, 1 to 600000
   *     milliseconds
   * @return the printer
   * @throws NullPointerException {@code port} is null
   * @throws IllegalArgumentException the timeout is out of range
   * @throws PrncfgException libprncfg was not found
   */
  public static Printer over(PrinterPort port, int timeoutMs) {
    if (port == null) {
      throw new NullPointerException("port is null");
    }
    Values.timeout(timeoutMs);
    PortBridge bridge = new PortBridge(port, timeoutMs);
    return new Printer(new Resources(Libraries.core(), null, null, bridge), bridge.record(), timeoutMs);
  }

  /**
   * The names of the sixteen printer options, as {@link #getSettings(String...)}
   * and {@link #setSettings(Map)} take them (for example {@code switch5Bit3}), in
   * the documented order: by switch and bit.
   *
   * @return the names, unmodifiable
   */
  public static List<String> optionNames() {
    return Collections.unmodifiableList(Values.optionNames());
  }

  /**
   * How long a silent printer is waited for.
   *
   * @return the timeout in milliseconds
   */
  public int timeoutMs() {
    return timeoutMs;
  }

  /**
   * Adds a listener told of the progress of every read and write, 0 to 100, on
   * the thread that runs the operation.
   *
   * @param listener the listener
   * @throws NullPointerException {@code listener} is null
   */
  public void addProgressListener(ProgressListener listener) {
    if (listener == null) {
      throw new NullPointerException("listener is null");
    }
    listeners.add(listener);
  }

  /**
   * Removes a listener added before; removing one that is not there does nothing.
   *
   * @param listener the listener
   */
  public void removeProgressListener(ProgressListener listener) {
    listeners.remove(listener);
  }

  /**
   * Reads memory switches, one request each, in the order given.
   *
   * @param numbers switch numbers 1 to 255, each once; none reads switches 1 to 8
   * @return each switch's bits in the order asked for: 8 characters {@code 0} or
   *     {@code 1}, bit 8 first, for example {@code {5=00000100}} for switch 5 with
   *     bit 3 on
   * @throws IllegalArgumentException a number is not 1 to 255 or is named twice;
   *     nothing is sent
   * @throws PrinterException the read failed, for example with {@code
   *     PRNCFG_ERR_NO_RESPONSE} when the printer did not answer; {@link
   *     PrinterException#partial()} holds the switches read before it
   * @throws IllegalStateException the printer is closed
   */
  public synchronized Map<Integer, String> readSwitches(int... numbers) {
    int[] wanted = Values.switchNumbers(numbers);
    return read(wanted, null);
  }

  /**
   * Writes memory switches in one set command and reads them back; see {@link
   * #writeSwitches(Map, boolean)}.
   *
   * @param switches switch number to its bits, for example {@code Map.of(5,
   *     "22222122")}
   * @throws IllegalArgumentException a number or bit string is not of the
   *     utility's form; nothing is sent
   * @throws ReadBackException read back, a switch does not hold what was sent
   * @throws PrinterException the write or its read-back failed
   * @throws IllegalStateException the printer is closed
   */
  public void writeSwitches(Map<Integer, String> switches) {
    writeSwitches(switches, true);
  }

  /**
   * Writes memory switches in one set command, inside user setting mode, in
   * switch order.
   *
   * @param switches switch number (1 to 255) to 8 characters, bit 8 first: {@code
   *     0} or {@code 1} sets a bit, {@code 2} leaves it as it is, so {@code
   *     Map.of(5, "22222122")} sets bit 3 of switch 5 alone; a switch given all
   *     {@code 2} is left out, and with nothing left nothing is sent
   * @param verify read the switches back and compare them with what was sent, as
   *     the utility does; false skips it for a caller that knows its printer
   * @throws NullPointerException {@code switches}, a number or bits are null
   * @throws IllegalArgumentException {@code switches} is empty, or a number or bit
   *     string is not of that form; nothing is sent
   * @throws ReadBackException read back, a switch does not hold what was sent
   * @throws PrinterException the write failed (for example {@code
   *     PRNCFG_ERR_PRINTER} when the printer did not enter user setting mode), or
   *     the read-back's read failed ({@link PrinterException#mayHaveChanged()})
   * @throws IllegalStateException the printer is closed
   */
  public synchronized void writeSwitches(Map<Integer, String> switches, boolean verify) {
    TreeMap<Integer, byte[]> writes = Values.switchWrites(switches);
    // An entry that leaves every bit as it is needs no write; with none left the
    // printer is not even contacted, as with the utility.
    writes.values().removeIf(Values::keepsEveryBit);
    if (writes.isEmpty()) {
      if (closed) {
        throw new IllegalStateException("the printer is closed");
      }
      return;
    }
    Memory records = new Memory((long) writes.size() * NativeTables.SWITCH_RECORD_SIZE);
    int offset = 0;
    for (Map.Entry<Integer, byte[]> entry : writes.entrySet()) {
      records.setByte(offset, (byte) (int) entry.getKey());
      records.write(offset + 1, entry.getValue(), 0, 8);
      offset += NativeTables.SWITCH_RECORD_SIZE;
    }
    run(() -> core.SetMemorySwitchSettings(resources.engine, writes.size(), records), true);
    if (verify) {
      Map<Integer, String> sent = new LinkedHashMap<>();
      for (Map.Entry<Integer, byte[]> entry : writes.entrySet()) {
        sent.put(entry.getKey(), Values.bitsText(entry.getValue()));
      }
      verifyHeld(
          sent,
          "The write of switch"
              + (sent.size() > 1 ? "es " : " ")
              + sent.keySet().stream().map(String::valueOf).collect(Collectors.joining(", ")),
          WRITE_NOT_HELD);
    }
  }

  /**
   * Reads printer options by name.
   *
   * @param names option names from {@link #optionNames()}, each once; none reads all
   *     sixteen
   * @return each option's state, true for on, in the order named (none: the order
   *     of {@link #optionNames()})
   * @throws IllegalArgumentException a name is not an option's (the message
   *     suggests the nearest one) or is named twice; nothing is sent
   * @throws PrinterException the read failed
   * @throws IllegalStateException the printer is closed
   */
  public synchronized Map<String, Boolean> getSettings(String... names) {
    List<OptionRow> chosen = Values.optionsToRead(names);
    Memory setting = new Memory(NativeTables.SETTING_SIZE);
    setting.clear();
    int mask = 0;
    for (OptionRow row : chosen) {
      mask |= row.selectBit;
    }
    setting.setInt(NativeTables.SETTING_SELECT_MASK, mask);
    run(() -> core.GetPrinterSetting(resources.engine, setting), false);
    Map<String, Boolean> states = new LinkedHashMap<>();
    for (OptionRow row : chosen) {
      states.put(row.name, setting.getInt(row.offset) != 0);
    }
    return states;
  }

  /**
   * Writes printer options in one set command and reads them back; see {@link
   * #setSettings(Map, boolean, boolean, boolean)}.
   *
   * @param values option name to its new state, true for on
   * @throws IllegalArgumentException an unknown name, or two options on one bit
   *     asking for different values of it; nothing is sent
   * @throws ReadBackException read back, an option's bit is not as sent
   * @throws PrinterException the write or its read-back failed
   * @throws IllegalStateException the printer is closed
   */
  public void setSettings(Map<String, Boolean> values) {
    setSettings(values, false, false, true);
  }

  /**
   * Writes printer options in one set command; bits that no named option reaches
   * are left as they are.
   *
   * @param values option name (from {@link #optionNames()}) to its new state, true
   *     for on
   * @param skipEnter send no command entering user setting mode (the printer is in
   *     it already)
   * @param skipExit send no command ending user setting mode (more writes follow);
   *     nothing is read back then, as the printer is still in the mode
   * @param verify read the options' switches back and compare them with what was
   *     sent; false skips it
   * @throws NullPointerException {@code values}, a name or a state is null
   * @throws IllegalArgumentException {@code values} is empty, a name is not an
   *     option's, or two options on one bit ask for different values of it; nothing
   *     is sent
   * @throws ReadBackException read back, an option's bit is not as sent
   * @throws PrinterException the write or its read-back failed
   * @throws IllegalStateException the printer is closed
   */
  public synchronized void setSettings(
      Map<String, Boolean> values, boolean skipEnter, boolean skipExit, boolean verify) {
    Map<OptionRow, Boolean> chosen = Values.optionsToWrite(values);
    Memory setting = new Memory(NativeTables.SETTING_SIZE);
    setting.clear();
    int mask = 0;
    for (Map.Entry<OptionRow, Boolean> entry : chosen.entrySet()) {
      mask |= entry.getKey().selectBit;
      setting.setInt(entry.getKey().offset, entry.getValue() ? 1 : 0);
    }
    setting.setInt(NativeTables.SETTING_SELECT_MASK, mask);
    setting.setByte(NativeTables.SETTING_SKIP_ENTER, (byte) (skipEnter ? 1 : 0));
    setting.setByte(NativeTables.SETTING_SKIP_EXIT, (byte) (skipExit ? 1 : 0));
    run(() -> core.SetPrinterSetting(resources.engine, setting), true);
    if (verify && !skipExit) {
      // What each option's switch should hold: its bit as asked, the others left.
      Map<Integer, char[]> sent = new TreeMap<>();
      for (Map.Entry<OptionRow, Boolean> entry : chosen.entrySet()) {
        OptionRow row = entry.getKey();
        char[] bits = sent.computeIfAbsent(row.switchNumber, n -> "22222222".toCharArray());
        bits[8 - row.bit] = (char) ('0' + row.bitValue(entry.getValue()));
      }
      Map<Integer, String> texts = new LinkedHashMap<>();
      for (Map.Entry<Integer, char[]> entry : sent.entrySet()) {
        texts.put(entry.getKey(), new String(entry.getValue()));
      }
      verifyHeld(texts, "The write of the settings", SETTINGS_NOT_HELD);
    }
  }

  /**
   * Whether {@link #close()} has been called.
   *
   * @return true once closed
   */
  public synchronized boolean isClosed() {
    return closed;
  }

  /**
   * Releases the engine and closes the port that {@link #open(String, int)}
   * opened; a port given to {@link #over(PrinterPort, int)} is the program's and
   * stays open. Closing again does nothing; any other use afterwards throws
   * {@link IllegalStateException}.
   *
   * @throws IllegalStateException called from the printer's own progress listener
   */
  @Override
  public synchronized void close() {
    if (running) {
      throw new IllegalStateException("a Printer cannot be closed from its own progress listener");
    }
    if (closed) {
      return;
    }
    closed = true;
    cleanable.clean();
  }

  @Override
  public String toString() {
    return "Printer[" + (isClosed() ? "closed" : "open") + "]";
  }

  private interface Operation {
    int call();
  }

  // The reads of one call: records prefilled with PRNCFG_BIT_KEEP, so that the
  // first one still holding it is where a failed read stopped. written names
  // the write a read-back follows ("The write of switch 5"), null for a read.
  private Map<Integer, String> read(int[] numbers, String written) {
    Memory records = new Memory((long) numbers.length * NativeTables.SWITCH_RECORD_SIZE);
    for (int i = 0; i < numbers.length; ++i) {
      long offset = (long) i * NativeTables.SWITCH_RECORD_SIZE;
      records.setByte(offset, (byte) numbers[i]);
      for (int bit = 1; bit <= 8; ++bit) {
        records.setByte(offset + bit, (byte) NativeTables.BIT_KEEP);
      }
    }
    int result = start(() -> core.GetMemorySwitchSettings(resources.engine, numbers.length, records));
    Map<Integer, String> bits = new LinkedHashMap<>();
    int unread = -1;
    for (int i = 0; i < numbers.length; ++i) {
      byte[] values = records.getByteArray((long) i * NativeTables.SWITCH_RECORD_SIZE + 1, 8);
      if (result != NativeTables.OK && values[0] == NativeTables.BIT_KEEP) {
        unread = i;
        break;
      }
      bits.put(numbers[i], Values.bitsText(values));
    }
    String hint = "";
    if (result == NativeTables.ERR_NO_RESPONSE && unread >= 0 && written != null) {
      hint =
          written
              + " was sent; switch "
              + numbers[unread]
              + " gave no answer when read back, so the printer may not have it.";
    } else if (result == NativeTables.ERR_NO_RESPONSE && unread > 0) {
      hint =
          "The printer answered for switch "
              + numbers[unread - 1]
              + " but not for switch "
              + numbers[unread]
              + ", so it may not have that switch.";
    } else if (result != NativeTables.OK && written != null) {
      hint =
          written
              + " was sent, but the printer's reply to the read-back could not be read,"
              + " so what it holds now is unknown.";
    }
    finish(result, false, written != null, bits, hint);
    return bits;
  }

  // Reads back what a write sent and throws when a switch holds other bits;
  // written names the write ("The write of switch 5"), notHeld is the
  // sentence for bits it did not change.
  private void verifyHeld(Map<Integer, String> sent, String written, String notHeld) {
    int[] numbers = new int[sent.size()];
    int i = 0;
    for (int number : sent.keySet()) {
      numbers[i++] = number;
    }
    Map<Integer, String> held = read(numbers, written);
    for (Map.Entry<Integer, String> entry : sent.entrySet()) {
      String want = entry.getValue();
      String have = held.get(entry.getKey());
      for (int c = 0; c < 8; ++c) {
        if (want.charAt(c) != '2' && want.charAt(c) != have.charAt(c)) {
          throw new ReadBackException(
              notHeld
                  + " Switch "
                  + entry.getKey()
                  + " holds "
                  + have
                  + " where "
                  + want
                  + " was sent.",
              entry.getKey(),
              want,
              have);
        }
      }
    }
  }

  private void run(Operation operation, boolean write) {
    int result = start(operation);
    finish(result, write, false, Collections.emptyMap(), "");
  }

  // Runs one library call; the caller holds the printer's lock.
  private int start(Operation operation) {
    if (closed) {
      throw new IllegalStateException("the printer is closed");
    }
    if (running) {
      throw new IllegalStateException("a Printer cannot be used from its own progress listener");
    }
    running = true;
    lastProgress = -1;
    listenerFailure = null;
    listenerError = null;
    if (resources.bridge != null) {
      resources.bridge.begin();
    }
    try {
      return operation.call();
    } finally {
      running = false;
    }
  }

  // Throws for a result but PRNCFG_OK, for a port that threw, and for a
  // listener that threw.
  private void finish(
      int result,
      boolean write,
      boolean readBack,
      Map<Integer, String> partial,
      String hint) {
    Throwable portFailure = resources.bridge != null ? resources.bridge.failure() : null;
    if (portFailure instanceof Error) {
      throw (Error) portFailure;
    }
    if (listenerError != null) {
      throw listenerError;
    }
    if (portFailure != null) {
      if (result == NativeTables.OK) {
        result = NativeTables.ERR_PORT;
      }
      String detail =
          "The port's "
              + resources.bridge.failedMethod()
              + "() threw "
              + portFailure.getClass().getName()
              + (portFailure.getMessage() != null ? ": " + portFailure.getMessage() : "")
              + ".";
      hint = hint.isEmpty() ? detail : detail + " " + hint;
    }
    if (result != NativeTables.OK) {
      // The set command follows the printer's acknowledgement of user setting
      // mode at once: from then on it may have been sent.
      boolean setMaybeSent = write && lastProgress >= USER_MODE_ENTERED;
      boolean inUserMode = setMaybeSent && lastProgress < USER_MODE_ENDED;
      PrinterException failure =
          failure(
              result,
              write,
              inUserMode,
              setMaybeSent || readBack,
              partial,
              hint + (inUserMode ? (hint.isEmpty() ? "" : " ") + STILL_IN_USER_MODE : ""),
              portFailure);
      if (listenerFailure != null) {
        failure.addSuppressed(listenerFailure);
      }
      throw failure;
    }
    if (listenerFailure != null) {
      throw listenerFailure;
    }
  }

  private static PrinterException failure(
      int code,
      boolean write,
      boolean inUserMode,
      boolean changed,
      Map<Integer, String> partial,
      String hint,
      Throwable cause) {
    ResultRow row = null;
    for (ResultRow candidate : NativeTables.RESULTS) {
      if (candidate.code == code) {
        row = candidate;
      }
    }
    if (row == null) {
      row = NativeTables.UNKNOWN_RESULT;
    }
    // The table's meaning of -50 covers both ways a write is refused; a read has
    // only the one.
    String meaning =
        !write && code == NativeTables.ERR_PRINTER
            ? "The printer did not take the read request: it stayed busy"
            : row.meaning;
    String message = meaning + " (" + row.name + ", " + code + ").";
    if (!hint.isEmpty()) {
      message += " " + hint;
    }
    return new PrinterException(
        code, row.name, row.meaning, message, inUserMode, changed, partial, cause);
  }

  private void onProgress(int percent) {
    lastProgress = percent;
    // Nothing may be thrown back into the library: the first exception of a
    // listener waits for the operation's end, and the others hear every report.
    for (ProgressListener listener : listeners) {
      try {
        listener.progress(percent);
      } catch (RuntimeException e) {
        if (listenerFailure == null) {
          listenerFailure = e;
        }
      } catch (Error e) {
        if (listenerError == null) {
          listenerError = e;
        }
      }
    }
  }

  private static String text(byte[] message) {
    int length = 0;
    while (length < message.length && message[length] != 0) {
      ++length;
    }
    return new String(message, 0, length, StandardCharsets.UTF_8);
  }
}
