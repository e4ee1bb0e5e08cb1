// The fixture of the tests that open printers of each kind: a fresh Rig for
// every test, closed (with its printers and servers) when the test ends.
package org.prncfg;

import org.junit.jupiter.api.AfterEach;
import org.junit.jupiter.api.BeforeEach;

abstract class WithRig {
  Rig rig;

  @BeforeEach
  void startRig() throws Exception {
    rig = new Rig();
  }

  @AfterEach
  void stopRig() throws Exception {
    rig.close();
  }
}
