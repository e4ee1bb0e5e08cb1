// Type declarations of the prncfg package (CommonJS): read and change the
// memory switches and options of a thermal receipt printer.

/** A switch's bits as the utility writes them: 8 characters, bit 8 first. */
export type Bits = string;

/** The sixteen option names, in the documented order. */
export type OptionName =
  | "switch1Bit1" | "switch1Bit5" | "switch5Bit1Inverted" | "switch5Bit3" | "switch5Bit4"
  | "switch6Bit1" | "switch6Bit1Alt" | "switch8Bit1" | "switch8Bit1Inverted" | "switch8Bit2"
  | "switch8Bit3" | "switch8Bit4" | "switch8Bit5" | "switch8Bit6Inverted" | "switch8Bit8"
  | "switch8Bit8Inverted";

export interface OpenOptions {
  /** How long a silent printer is waited for, 1 to 600000 ms; 2000 when left out. */
  timeoutMs?: number;
  /** Called on the main thread with each progress report, 0 to 100, before the call settles. */
  progress?: (percent: number) => void;
}

export interface WriteOptions {
  /** false skips the read-back after the write. */
  verify?: boolean;
}

export interface SettingsWriteOptions extends WriteOptions {
  /** Send no command entering user setting mode (the printer is in it already). */
  skipEnter?: boolean;
  /** Send no command ending user setting mode; nothing is read back then. */
  skipExit?: boolean;
}

/** A printer reached through a port URI; every call returns a Promise, and calls run in order. */
export class Printer {
  private constructor();
  /** How long a silent printer is waited for, in milliseconds. */
  readonly timeoutMs: number;
  /** True once close() has been called. */
  readonly closed: boolean;
  /** Reads switches (1 to 8 when none are given): number to bits, such as { 5: "00000100" }. */
  readSwitches(switches?: Iterable<number>): Promise<Record<number, Bits>>;
  /** Writes switches in one set command ("2" leaves a bit), then reads them back. */
  writeSwitches(switches: Record<number, Bits> | Map<number, Bits>, options?: WriteOptions): Promise<void>;
  /** Reads options by name (all sixteen when none are given), in the order asked for. */
  getSettings<N extends OptionName = OptionName>(names?: Iterable<N>): Promise<Record<N, boolean>>;
  /** Writes options in one set command, then reads them back. */
  setSettings(settings: Partial<Record<OptionName, boolean>> | Map<OptionName, boolean>,
    options?: SettingsWriteOptions): Promise<void>;
  /** Closes the port after the calls made before; closing again returns the same Promise. */
  close(): Promise<void>;
}

/** Opens the printer a port URI names: sim:, serial:DEVICE[?baud=N], usblp:DEVICE or tcp:HOST[:PORT]. */
export function open(uri: string, options?: OpenOptions): Promise<Printer>;

/** The machine's printer ports. */
export function ports(): Promise<Array<{ uri: string; description: string }>>;

/** The base of the package's errors; code "ERR_PRNCFG_CLOSED" for a closed printer. */
export class PrncfgError extends Error {
  code: string;
  errno?: number;
}

/** A port that could not be opened: code is the PRNCFG_PORT_ERR_* name, errno its value. */
export class PortError extends PrncfgError {
  errno: number;
}

/** A printer call that failed: code is the PRNCFG_ERR_* name, errno its value. */
export class PrinterError extends PrncfgError {
  /** The library's line for the result. */
  meaning: string;
  /** A write failed once the printer had entered user setting mode and before it left it. */
  mayBeInUserSettingMode: boolean;
  /** The set command may have been sent, or a read-back failed. */
  mayHaveChanged: boolean;
  /** The switches read before the one that failed. */
  partial: Record<number, Bits>;
}

/** A write the printer did not take: code "ERR_PRNCFG_READBACK", no errno. */
export class ReadBackError extends PrinterError {
  /** The first switch that differs. */
  switch: number;
  /** The bits sent, "2" where a bit was left. */
  sent: Bits;
  /** The bits the printer holds. */
  held: Bits;
}

/** The sixteen option names, in the documented order. */
export const OPTION_NAMES: readonly OptionName[];

/** The package's version, the project's. */
export const version: string;
