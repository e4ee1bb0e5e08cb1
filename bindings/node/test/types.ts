// index.d.ts as a TypeScript program sees it: every call as the README uses
// it type-checks, and the mistakes the declarations exist to catch do not.
// Checked by tsc (the node.types test); never run.
import prncfg = require("..");

async function main(): Promise<void> {
  const printer: prncfg.Printer = await prncfg.open("tcp:192.168.1.50", {
    timeoutMs: 2000,
    progress: (percent: number) => console.log(percent),
  });
  try {
    const switches: Record<number, prncfg.Bits> = await printer.readSwitches([1, 5, 8]);
    const all = await printer.readSwitches();
    await printer.writeSwitches({ 5: "22222122" });
    await printer.writeSwitches(new Map([[5, "22222122"]]), { verify: false });
    const settings = await printer.getSettings(["switch5Bit3", "switch8Bit1"]);
    const on: boolean = settings.switch5Bit3;
    await printer.setSettings({ switch5Bit3: true }, { skipEnter: false, skipExit: false, verify: true });
    console.log(switches[5], all[1], on, printer.timeoutMs, printer.closed, prncfg.version);
    // @ts-expect-error an option that does not exist
    await printer.getSettings(["switch5bit3"]);
    // @ts-expect-error option values are booleans
    await printer.setSettings({ switch5Bit3: 1 });
    // @ts-expect-error the result holds only the options asked for
    console.log(settings.switch1Bit1);
  } catch (error) {
    if (error instanceof prncfg.ReadBackError) {
      const where: number = error.switch;
      console.log(where, error.sent, error.held, error.mayHaveChanged);
    } else if (error instanceof prncfg.PrinterError) {
      const code: string = error.code;
      console.log(code, error.errno, error.meaning, error.mayBeInUserSettingMode, error.partial[8]);
    } else if (error instanceof prncfg.PortError) {
      const errno: number = error.errno;
      console.log(errno);
    }
    throw error;
  } finally {
    await printer.close();
  }
  for (const port of await prncfg.ports()) console.log(port.uri, port.description);
  const names: readonly prncfg.OptionName[] = prncfg.OPTION_NAMES;
  console.log(names.length);
  // @ts-expect-error a Printer is made by open()
  new prncfg.Printer();
}

void main();
