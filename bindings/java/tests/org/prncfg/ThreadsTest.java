// Several printers on several threads at once, each with its own port
// functions and its own switches.
package org.prncfg;

import static org.junit.jupiter.api.Assertions.assertEquals;
import static org.junit.jupiter.api.Assertions.assertThrows;

import java.util.ArrayList;
import java.util.List;
import java.util.Map;
import java.util.concurrent.CyclicBarrier;
import java.util.concurrent.ExecutorService;
import java.util.concurrent.Executors;
import java.util.concurrent.Future;
import java.util.concurrent.TimeUnit;
import org.junit.jupiter.api.Test;

class ThreadsTest extends WithRig {
  private static final int THREADS = 8;
  private static final int PRINTERS_PER_THREAD = 3;

  private static String bits(int value) {
    String text = Integer.toBinaryString(0x100 | (value & 0xff));
    return text.substring(1);
  }

  @Test
  void eightThreadsOfThreePrintersEachKeepToTheirOwnPrinters() throws Exception {
    // Printers over the port library (sim: in this process) and over the
    // binding's own callbacks (SocketPort), all open at once.
    CyclicBarrier allOpen = new CyclicBarrier(THREADS);
    ExecutorService pool = Executors.newFixedThreadPool(THREADS);
    List<Future<?>> done = new ArrayList<>();
    for (int t = 0; t < THREADS; ++t) {
      final int thread = t;
      List<Printer> printers = new ArrayList<>();
      for (int p = 0; p < PRINTERS_PER_THREAD; ++p) {
        Rig.Kind kind = p == 0 ? Rig.Kind.SOCKET : Rig.Kind.SIM;
        printers.add(rig.open(kind, Map.of(5, bits(thread * PRINTERS_PER_THREAD + p))));
      }
      done.add(
          pool.submit(
              () -> {
                allOpen.await(30, TimeUnit.SECONDS);
                for (int round = 0; round < 5; ++round) {
                  for (int p = 0; p < PRINTERS_PER_THREAD; ++p) {
                    int own = thread * PRINTERS_PER_THREAD + p;
                    Printer printer = printers.get(p);
                    assertEquals(bits(own + round), printer.readSwitches(5).get(5));
                    printer.writeSwitches(Map.of(5, bits(own + round + 1)));
                  }
                }
                return null;
              }));
    }
    pool.shutdown();
    for (Future<?> future : done) {
      future.get(120, TimeUnit.SECONDS);
    }
  }

  @Test
  void aPrinterNeverClosedGivesBackItsPortWhenCollected() throws Exception {
    // Even one whose listener threw: nothing the engine calls may keep it alive.
    for (int i = 0; i < 32; ++i) {
      Printer printer = Printer.open("sim:");
      printer.addProgressListener(
          percent -> {
            throw new IllegalStateException("listener");
          });
      assertThrows(IllegalStateException.class, () -> printer.readSwitches(1));
    }
    // Every one of the 32 slots comes back, so the other tests find them free.
    long deadline = System.nanoTime() + 20_000_000_000L;
    while (true) {
      System.gc();
      List<Printer> reopened = new ArrayList<>();
      try {
        for (int i = 0; i < 32; ++i) {
          reopened.add(Printer.open("sim:"));
        }
        return;
      } catch (PortException e) {
        assertEquals("PRNCFG_PORT_ERR_TOO_MANY", e.name());
        if (System.nanoTime() > deadline) {
          throw e;
        }
        Thread.sleep(50);
      } finally {
        for (Printer printer : reopened) {
          printer.close();
        }
      }
    }
  }

  @Test
  void thePortLibraryHoldsThirtyTwoOpenPorts() throws Exception {
    List<Printer> open = new ArrayList<>();
    try {
      for (int i = 0; i < 32; ++i) {
        open.add(Printer.open("sim:"));
      }
      PortException e = assertThrows(PortException.class, () -> Printer.open("sim:"));
      assertEquals("PRNCFG_PORT_ERR_TOO_MANY", e.name());
      open.remove(0).close();
      open.add(Printer.open("sim:"));
    } finally {
      for (Printer printer : open) {
        printer.close();
      }
    }
  }
}
