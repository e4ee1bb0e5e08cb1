"use strict";
// One printer's thread: opens its port, keeps its engine and runs its calls
// one after the other, as the main thread sends them. Every call blocks this
// thread, never the main one, and never a thread of libuv's shared pool.
//
// Messages in:  { id, op: "read" | "write" | "get" | "set", ... } and { op: "close" }.
// Messages out: { type: "open", ok, ... }, { type: "progress", id, percent },
//               { type: "done", id, result, last, ... }, { type: "closed" }.
// A port's messages arrive in the order sent, so a call's progress reaches
// the main thread before its result.

const { parentPort, workerData } = require("node:worker_threads");

const { switchRecordSize } = require("./tables.js");

const MESSAGE_SIZE = 512;
const PORT_LIST_SIZE = 64 * 1024;

function text(buffer) {
  const end = buffer.indexOf(0);
  return buffer.toString("utf8", 0, end < 0 ? buffer.length : end);
}

function declareOrReport() {
  try {
    return require("./native.js").declare();
  } catch (error) {
    parentPort.postMessage({ type: "open", ok: false, library: error.message });
    return null;
  }
}

function list(native) {
  let size = PORT_LIST_SIZE;
  for (;;) {
    const buffer = Buffer.alloc(size);
    const needed = [0];
    const count = native.PrncfgPortList(buffer, size, needed);
    if (count < 0) return { type: "list", ok: false, code: count };
    if (needed[0] <= size) return { type: "list", ok: true, text: text(buffer) };
    size = needed[0];
  }
}

function serve(native) {
  const { koffi } = native;
  const port = [null];
  const message = Buffer.alloc(MESSAGE_SIZE);
  const opened = native.PrncfgPortOpen(workerData.uri, workerData.timeoutMs, port, message,
    MESSAGE_SIZE);
  if (opened !== 1) {
    parentPort.postMessage({ type: "open", ok: false, code: opened, message: text(message) });
    return;
  }
  const engine = [native.Initialize(native.PrncfgPortRecord(port[0]))];
  if (!engine[0]) {
    native.PrncfgPortClose(port);
    parentPort.postMessage({ type: "open", ok: false, memory: true });
    return;
  }
  // The last report of the running call tells the main thread how far a
  // failed write got; each report is sent on only when there is a listener.
  let current = null;
  let last = -1;
  const callback = koffi.register((percent) => {
    last = percent;
    if (workerData.progress) parentPort.postMessage({ type: "progress", id: current, percent });
    return 0;
  }, koffi.pointer(native.ProgressCallback));
  // The context is never dereferenced, but it must not be NULL.
  const context = Buffer.alloc(1);
  native.RegisterCallback(engine[0], callback, context);
  parentPort.postMessage({ type: "open", ok: true });

  const calls = {
    read({ records }) {
      const buffer = Buffer.from(records);
      const result = native.GetMemorySwitchSettings(engine[0], buffer.length / switchRecordSize, buffer);
      return { result, records: buffer };
    },
    write({ records }) {
      const buffer = Buffer.from(records);
      return { result: native.SetMemorySwitchSettings(engine[0], buffer.length / switchRecordSize, buffer) };
    },
    get({ setting }) {
      const buffer = Buffer.from(setting);
      return { result: native.GetPrinterSetting(engine[0], buffer), setting: buffer };
    },
    set({ setting }) {
      return { result: native.SetPrinterSetting(engine[0], Buffer.from(setting)) };
    },
  };

  parentPort.on("message", (request) => {
    if (request.op === "close") {
      // The engine goes first: the port record it points at must outlive it.
      native.UnregisterCallback(engine[0]);
      native.Finalize(engine);
      native.PrncfgPortClose(port);
      koffi.unregister(callback);
      parentPort.postMessage({ type: "closed" });
      parentPort.close();
      return;
    }
    current = request.id;
    last = -1;
    const reply = calls[request.op](request);
    parentPort.postMessage({ type: "done", id: request.id, last, ...reply });
  });
}

const native = declareOrReport();
if (native !== null) {
  if (workerData.list) {
    parentPort.postMessage(list(native));
  } else {
    serve(native);
  }
}
