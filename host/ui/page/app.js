// The technician's screen: reads the printer through the screen's API and
// writes only what the technician changed, after showing it. Every document
// is the one `prncfg --json` prints; docs/ui.md describes them.
"use strict";

const SWITCHES = "1-8";

const state = {
  printer: new Map(),  // switch number -> bits as the printer holds them, bit 8 first
  wanted: new Map(),   // switch number -> the bits the technician asks for
  options: [],         // the sixteen options: name, switch, bit, inverted
  fileText: null,      // the restore or profile file being previewed
  portChosen: false,
};

const $ = (id) => document.getElementById(id);

// One sentence for the technician: the utility's own message when it has one.
function showError(message) {
  const box = $("error");
  box.textContent = message;
  box.hidden = !message;
}

// Calls the API; resolves to the document, or throws with its message.
async function call(path, options = {}) {
  let response;
  try {
    response = await fetch(path, Object.assign({ credentials: "same-origin" }, options));
  } catch (error) {
    throw new Error("The screen does not answer; is prncfg ui still running?");
  }
  const text = await response.text();
  let doc;
  try {
    doc = JSON.parse(text);
  } catch (error) {
    throw new Error("The screen answered " + response.status + " without a document.");
  }
  if (!doc.ok) throw new Error(doc.error ? doc.error.message : "The request failed.");
  return doc;
}

// Printer operations show their progress while they run.
async function operate(path, options) {
  const busy = $("busy");
  busy.hidden = false;
  $("busy-label").textContent = "Working";
  $("busy-bar").value = 0;
  let running = true;
  const poll = async () => {
    while (running) {
      try {
        const progress = await call("/api/progress");
        if (progress.running) {
          $("busy-label").textContent = progress.label;
          $("busy-bar").value = progress.percent;
        }
      } catch (error) {
        // The operation's own answer tells what went wrong.
      }
      await new Promise((resolve) => setTimeout(resolve, 150));
    }
  };
  poll();
  try {
    return await call(path, options);
  } finally {
    running = false;
    busy.hidden = true;
  }
}

function bitOf(bits, bit) {
  return bits[8 - bit];
}

function withBit(bits, bit, value) {
  const i = 8 - bit;
  return bits.slice(0, i) + value + bits.slice(i + 1);
}

function hexOf(bits) {
  return parseInt(bits, 2).toString(16).padStart(2, "0");
}

// The changes as lines "switch 5 bit 3: 0 → 1".
function changes() {
  const lines = [];
  for (const [number, bits] of state.printer) {
    const wanted = state.wanted.get(number);
    for (let bit = 1; bit <= 8; ++bit) {
      if (bitOf(wanted, bit) !== bitOf(bits, bit)) {
        lines.push({ number, bit, from: bitOf(bits, bit), to: bitOf(wanted, bit) });
      }
    }
  }
  return lines;
}

function changeText(c) {
  return "switch " + c.number + " bit " + c.bit + ": " + c.from + " \u2192 " + c.to;
}

function renderGrid() {
  const body = $("switches").tBodies[0];
  body.replaceChildren();
  for (const [number, bits] of state.printer) {
    const wanted = state.wanted.get(number);
    const row = body.insertRow();
    row.id = "switch-" + number;
    if (wanted !== bits) row.className = "changed";
    row.insertCell().textContent = number;
    const bitsCell = row.insertCell();
    bitsCell.className = "bits";
    bitsCell.id = "bits-" + number;
    bitsCell.textContent = bits;
    const hexCell = row.insertCell();
    hexCell.className = "hex";
    hexCell.id = "hex-" + number;
    hexCell.textContent = hexOf(bits);
    for (let bit = 8; bit >= 1; --bit) {
      const cell = row.insertCell();
      const box = document.createElement("input");
      box.type = "checkbox";
      box.id = "bit-" + number + "-" + bit;
      box.title = "switch " + number + " bit " + bit;
      box.checked = bitOf(wanted, bit) === "1";
      if (bitOf(wanted, bit) !== bitOf(bits, bit)) cell.className = "pending";
      box.addEventListener("change", () => {
        state.wanted.set(number, withBit(state.wanted.get(number), bit, box.checked ? "1" : "0"));
        render();
      });
      cell.append(box);
    }
  }
}

function renderSettings() {
  const body = $("settings").tBodies[0];
  body.replaceChildren();
  for (const option of state.options) {
    const name = option.name;
    const number = option.switch;
    const bit = option.bit;
    const inverted = option.inverted;
    const wanted = state.wanted.get(number);
    if (wanted === undefined) continue;
    const row = body.insertRow();
    row.insertCell().textContent = name;
    row.insertCell().textContent = number;
    row.insertCell().textContent = bit;
    const box = document.createElement("input");
    box.type = "checkbox";
    box.id = "option-" + name;
    // An inverted option is on when its bit is 0.
    box.checked = (bitOf(wanted, bit) === "1") !== inverted;
    box.addEventListener("change", () => {
      const value = box.checked !== inverted ? "1" : "0";
      state.wanted.set(number, withBit(state.wanted.get(number), bit, value));
      render();
    });
    const cell = row.insertCell();
    if (bitOf(wanted, bit) !== bitOf(state.printer.get(number), bit)) cell.className = "pending";
    cell.append(box);
  }
}

function renderDiff() {
  const list = $("diff");
  list.replaceChildren();
  const lines = changes();
  for (const c of lines) {
    const item = document.createElement("li");
    item.textContent = changeText(c);
    list.append(item);
  }
  if (lines.length === 0) {
    const item = document.createElement("li");
    item.className = "none";
    item.textContent = "No changes yet: flip a bit or an option.";
    list.append(item);
  }
  $("write").disabled = lines.length === 0;
  $("discard").disabled = lines.length === 0;
}

function render() {
  const ready = state.portChosen;
  $("choose").hidden = ready;
  for (const id of ["switches-section", "changes-section", "settings-section", "files-section"]) {
    $(id).hidden = !ready;
  }
  renderGrid();
  renderSettings();
  renderDiff();
}

async function readPrinter() {
  const read = await operate("/api/read?switches=" + SWITCHES);
  state.printer = new Map(read.switches.map((s) => [s.number, s.bits]));
  state.wanted = new Map(state.printer);
  render();
}

async function loadPorts() {
  const doc = await call("/api/ports");
  const select = $("port");
  select.replaceChildren();
  if (doc.current === null) {
    const none = document.createElement("option");
    none.textContent = "Choose a port\u2026";
    none.value = "";
    select.append(none);
  }
  for (const port of doc.ports) {
    const option = document.createElement("option");
    option.value = String(port.index);
    option.textContent = port.description;
    option.title = port.uri;
    select.append(option);
  }
  select.value = doc.current === null ? "" : String(doc.current);
  state.portChosen = doc.current !== null;
}

// Writes the wanted bits as one set command: each changed bit with its value,
// every other bit 2 (left as it is).
async function writeChanges() {
  const switches = [];
  for (const [number, bits] of state.printer) {
    const wanted = state.wanted.get(number);
    if (wanted === bits) continue;
    let sent = "";
    for (let i = 0; i < 8; ++i) sent += wanted[i] === bits[i] ? "2" : wanted[i];
    switches.push({ number, bits: sent });
  }
  if (switches.length === 0) return;
  const profile = { format: "prncfg-profile", version: 1, switches };
  await operate("/api/apply", {
    method: "POST",
    headers: { "Content-Type": "application/json" },
    body: JSON.stringify(profile),
  });
  await readPrinter();
}

// Restore and Apply profile: the file's changes are shown first (apply with
// check), and written only on the preview's Write.
async function previewFile(input, title) {
  const file = input.files[0];
  input.value = "";
  if (!file) return;
  const text = await file.text();
  const doc = await operate("/api/apply?check=1", {
    method: "POST",
    headers: { "Content-Type": "application/json" },
    body: text,
  });
  const list = $("file-diff");
  list.replaceChildren();
  for (const s of doc.switches) {
    for (const bit of s.bits) {
      const item = document.createElement("li");
      item.textContent = changeText({
        number: s.number, bit, from: bitOf(s.before, bit), to: bitOf(s.after, bit),
      });
      list.append(item);
    }
  }
  if (!doc.changed) {
    const item = document.createElement("li");
    item.textContent = "Nothing to change: the printer already holds what " + file.name + " wants.";
    list.append(item);
  }
  $("file-title").textContent = title + " " + file.name;
  $("file-write").disabled = !doc.changed;
  $("file-preview").hidden = false;
  state.fileText = text;
}

async function writeFile() {
  const text = state.fileText;
  $("file-preview").hidden = true;
  state.fileText = null;
  await operate("/api/apply", {
    method: "POST",
    headers: { "Content-Type": "application/json" },
    body: text,
  });
  await readPrinter();
}

async function backUp(event) {
  event.preventDefault();
  const response = await fetch("/api/backup?switches=" + SWITCHES, { credentials: "same-origin" });
  const text = await response.text();
  if (!response.ok) {
    let message = "The backup failed.";
    try { message = JSON.parse(text).error.message; } catch (error) { /* keep the general one */ }
    throw new Error(message);
  }
  const link = document.createElement("a");
  link.href = URL.createObjectURL(new Blob([text], { type: "application/json" }));
  link.download = "prncfg-backup.json";
  document.body.append(link);
  link.click();
  link.remove();
  setTimeout(() => URL.revokeObjectURL(link.href), 10000);
}

// Every handler reports its failure as the one sentence it carries.
function guarded(handler) {
  return async (event) => {
    showError("");
    try {
      await handler(event);
    } catch (error) {
      showError(error.message);
    }
  };
}

async function choosePort() {
  const value = $("port").value;
  if (value === "") return;
  await call("/api/port", {
    method: "POST",
    headers: { "Content-Type": "application/json" },
    body: JSON.stringify({ index: Number(value) }),
  });
  await loadPorts();
  render();
  await readPrinter();
}

async function start() {
  state.options = (await call("/api/options")).options;
  await loadPorts();
  render();
  if (state.portChosen) await readPrinter();
}

document.addEventListener("DOMContentLoaded", () => {
  $("port").addEventListener("change", guarded(choosePort));
  $("reload").addEventListener("click", guarded(readPrinter));
  $("write").addEventListener("click", guarded(writeChanges));
  $("discard").addEventListener("click", () => {
    state.wanted = new Map(state.printer);
    render();
  });
  $("backup").addEventListener("click", guarded(backUp));
  $("restore-file").addEventListener("change", guarded((e) => previewFile(e.target, "Restore")));
  $("profile-file").addEventListener("change", guarded((e) => previewFile(e.target, "Apply")));
  $("file-write").addEventListener("click", guarded(writeFile));
  $("file-cancel").addEventListener("click", () => {
    $("file-preview").hidden = true;
    state.fileText = null;
  });
  guarded(start)();
});
