// The technician's screen: reads the printer through the screen's API and
// writes only what the technician changed, after showing it. Every document
// is the one `prncfg --json` prints; docs/ui.md describes them.
"use strict";

const state = {
  switches: "1-8",     // the switches shown, as prncfg read and the API take them
  printer: new Map(),  // switch number -> bits as the printer holds them, bit 8 first
  wanted: new Map(),   // switch number -> the bits the technician asks for
  options: [],         // the sixteen options: name, switch, bit, inverted
  file: null,          // the restore or profile file being previewed: {name, text}
  portChosen: false,
  busy: false,         // an operation runs: every control waits for it
};

const $ = (id) => document.getElementById(id);

// --- Messages -------------------------------------------------------------

// A failure in the utility's own words; `message` empty clears it.
function showError(message) {
  const box = $("error");
  box.textContent = message;
  box.hidden = !message;
}

// What an operation did, once it is done.
function showDone(message) {
  const box = $("done");
  box.textContent = message;
  box.hidden = !message;
}

// --- The API --------------------------------------------------------------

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

function post(path, body) {
  return call(path, {
    method: "POST",
    headers: { "Content-Type": "application/json" },
    body,
  });
}

// --- One operation at a time ----------------------------------------------

// Runs `task`, every request of it, as one operation: the controls are
// disabled and the progress bar shows from its start to its very end (a
// write and its read-back are one), so that nothing else is asked of the
// printer meanwhile. Resolves to what `task` gives.
async function operation(task) {
  state.busy = true;
  render();
  $("busy-label").textContent = "Working";
  $("busy-bar").value = 0;
  $("busy").hidden = false;
  let running = true;
  const poll = async () => {
    while (running) {
      try {
        const progress = await call("/api/progress");
        if (progress.running && running) {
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
    return await task();
  } finally {
    running = false;
    $("busy").hidden = true;
    state.busy = false;
    render();
  }
}

// --- Bits -----------------------------------------------------------------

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

// --- Drawing --------------------------------------------------------------

// A row shows the bits it will have: the printer's, or the wanted ones in
// red until they are written (the printer's then in its title).
function renderGrid() {
  const body = $("switches").tBodies[0];
  body.replaceChildren();
  for (const [number, bits] of state.printer) {
    const wanted = state.wanted.get(number);
    const row = body.insertRow();
    row.id = "switch-" + number;
    if (wanted !== bits) {
      row.className = "changed";
      row.title = "the printer holds " + bits + "; Write sends " + wanted;
    }
    row.insertCell().textContent = number;
    const bitsCell = row.insertCell();
    bitsCell.className = "bits";
    bitsCell.id = "bits-" + number;
    bitsCell.textContent = wanted;
    const hexCell = row.insertCell();
    hexCell.className = "hex";
    hexCell.id = "hex-" + number;
    hexCell.textContent = hexOf(wanted);
    for (let bit = 8; bit >= 1; --bit) {
      const cell = row.insertCell();
      const box = document.createElement("input");
      box.type = "checkbox";
      box.id = "bit-" + number + "-" + bit;
      box.title = "switch " + number + " bit " + bit;
      box.checked = bitOf(wanted, bit) === "1";
      box.disabled = state.busy;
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
    const { name, bit, inverted } = option;
    const number = option.switch;
    const wanted = state.wanted.get(number);
    if (wanted === undefined) continue;
    const row = body.insertRow();
    row.insertCell().textContent = name;
    row.insertCell().textContent = number;
    row.insertCell().textContent = bit;
    const box = document.createElement("input");
    box.type = "checkbox";
    box.id = "option-" + name;
    box.disabled = state.busy;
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
}

// Every control waits while an operation runs; Write and Discard also
// while there is nothing to write.
function renderControls() {
  for (const control of document.querySelectorAll(".control")) control.disabled = state.busy;
  const nothing = changes().length === 0;
  $("write").disabled = state.busy || nothing;
  $("discard").disabled = state.busy || nothing;
  $("file-write").disabled = state.busy || !state.file || !state.file.changed;
}

function render() {
  const ready = state.portChosen;
  $("choose").hidden = ready;
  for (const id of ["switches-section", "changes-section", "settings-section", "files-section"]) {
    $(id).hidden = !ready;
  }
  $("switches-title").textContent = "Memory switches " + state.switches;
  renderGrid();
  renderSettings();
  renderDiff();
  renderControls();
}

// --- Reading and writing --------------------------------------------------

// Reads the switches shown; within an operation.
async function readSwitches() {
  const read = await call("/api/read?switches=" + encodeURIComponent(state.switches));
  state.printer = new Map(read.switches.map((s) => [s.number, s.bits]));
  state.wanted = new Map(state.printer);
}

function readPrinter() {
  return operation(readSwitches);
}

// Writes a profile or backup text, reads the switches back, and says what
// the printer holds now: "Written and read back: switch 5 = 00000100".
async function writeAndReadBack(path, text) {
  const applied = await post(path, text);
  await readSwitches();
  const written = applied.switches.filter((s) => s.changed);
  if (written.length === 0) return "Nothing was written: the printer already held those bits.";
  return "Written and read back: " +
    written.map((s) => "switch " + s.number + " = " + s.after).join(", ");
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
  const profile = JSON.stringify({ format: "prncfg-profile", version: 1, switches });
  showDone(await operation(() => writeAndReadBack("/api/apply?from=changes", profile)));
}

function applyPath(name, check) {
  return "/api/apply?" + (check ? "check=1&" : "") + "name=" + encodeURIComponent(name);
}

// The preview's lines: each changed bit, with the descriptions the file
// gives for the switch and the bit.
function previewLines(doc) {
  const lines = [];
  for (const s of doc.switches) {
    const bitNotes = s.bitDescriptions || {};
    for (const bit of s.bits) {
      let text = changeText({ number: s.number, bit, from: bitOf(s.before, bit),
        to: bitOf(s.after, bit) });
      const notes = [s.description, bitNotes[String(bit)]].filter(Boolean);
      if (notes.length > 0) text += " (" + notes.join("; ") + ")";
      lines.push(text);
    }
  }
  return lines;
}

// Restore and Apply profile: the file's changes are shown first (apply with
// check), and written only on the preview's Write.
async function previewFile(input, title) {
  const file = input.files[0];
  input.value = "";
  if (!file) return;
  const text = await file.text();
  const doc = await operation(() => post(applyPath(file.name, true), text));
  const list = $("file-diff");
  list.replaceChildren();
  const lines = previewLines(doc);
  if (!doc.changed) {
    lines.push("Nothing to change: the printer already holds what " + file.name + " wants.");
  }
  for (const line of lines) {
    const item = document.createElement("li");
    item.textContent = line;
    list.append(item);
  }
  $("file-title").textContent = title + " " + file.name;
  $("file-description").textContent = doc.description || "";
  $("file-description").hidden = !doc.description;
  $("file-preview").hidden = false;
  state.file = { name: file.name, text, changed: doc.changed };
  render();
}

async function writeFile() {
  const file = state.file;
  $("file-preview").hidden = true;
  state.file = null;
  showDone(await operation(() => writeAndReadBack(applyPath(file.name, false), file.text)));
}

// The file name the screen gives the download (the port and the time).
function downloadName(response) {
  const disposition = response.headers.get("Content-Disposition") || "";
  const match = /filename="([^"]+)"/.exec(disposition);
  return match ? match[1] : "prncfg-backup.json";
}

async function backUp() {
  const response = await operation(() => fetch(
    "/api/backup?switches=" + encodeURIComponent(state.switches), { credentials: "same-origin" }));
  const text = await response.text();
  if (!response.ok) {
    let message = "The backup failed.";
    try { message = JSON.parse(text).error.message; } catch (error) { /* keep the general one */ }
    throw new Error(message);
  }
  const link = document.createElement("a");
  link.href = URL.createObjectURL(new Blob([text], { type: "application/json" }));
  link.download = downloadName(response);
  document.body.append(link);
  link.click();
  link.remove();
  setTimeout(() => URL.revokeObjectURL(link.href), 10000);
  showDone("Saved the switches " + state.switches + " as " + link.download + ".");
}

// Every handler reports its failure as the one sentence it carries.
function guarded(handler) {
  return async (event) => {
    showError("");
    showDone("");
    try {
      await handler(event);
    } catch (error) {
      showError(error.message);
    }
  };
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

async function choosePort() {
  const value = $("port").value;
  if (value === "") return;
  await operation(async () => {
    await post("/api/port", JSON.stringify({ index: Number(value) }));
    await loadPorts();
    await readSwitches();
  });
}

// A new list of switches is read at once; a list the screen refuses keeps
// the one shown.
async function chooseSwitches() {
  const previous = state.switches;
  state.switches = $("switch-range").value.trim();
  try {
    await readPrinter();
  } catch (error) {
    state.switches = previous;
    $("switch-range").value = previous;
    render();
    throw error;
  }
}

async function start() {
  state.options = (await call("/api/options")).options;
  await loadPorts();
  render();
  if (state.portChosen) await readPrinter();
}

document.addEventListener("DOMContentLoaded", () => {
  $("port").addEventListener("change", guarded(choosePort));
  $("switch-range").addEventListener("change", guarded(chooseSwitches));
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
    state.file = null;
    render();
  });
  guarded(start)();
});
