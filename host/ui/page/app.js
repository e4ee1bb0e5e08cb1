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
  fields: null,        // the chosen model's fields (GET /api/models), or null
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

// The model's field that a bit belongs to, or undefined.
function fieldOf(number, bit) {
  return (state.fields || []).find((f) => f.switch === number && f.bits.includes(bit));
}

// A field's digits in a switch's bits, in the order of its bits.
function digitsOf(field, bits) {
  return field.bits.map((bit) => bitOf(bits, bit)).join("");
}

// The field's value as the model names it; a pattern no choice names is
// "unknown (DIGITS)", as the utility says.
function fieldValue(field, bits) {
  const digits = digitsOf(field, bits);
  const known = field.values.find((v) => v.digits === digits);
  return known ? known.value : "unknown (" + digits + ")";
}

function withDigits(bits, field, digits) {
  field.bits.forEach((bit, i) => { bits = withBit(bits, bit, digits[i]); });
  return bits;
}

// The changes: a field's as "Paper width: 80 mm → 58 mm", every other bit
// as "switch 5 bit 3: 0 → 1".
function changes() {
  const lines = [];
  for (const [number, bits] of state.printer) {
    const wanted = state.wanted.get(number);
    const spoken = new Set();
    for (let bit = 1; bit <= 8; ++bit) {
      if (bitOf(wanted, bit) === bitOf(bits, bit)) continue;
      const field = fieldOf(number, bit);
      if (field) {
        if (spoken.has(field)) continue;
        spoken.add(field);
        lines.push({ field, from: fieldValue(field, bits), to: fieldValue(field, wanted) });
      } else {
        lines.push({ number, bit, from: bitOf(bits, bit), to: bitOf(wanted, bit) });
      }
    }
  }
  return lines;
}

function changeText(c) {
  if (c.field) return c.field.label + ": " + c.from + " \u2192 " + c.to;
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
      // Pointing at a bit names its field.
      const field = fieldOf(number, bit);
      box.title = "switch " + number + " bit " + bit + (field ? ": " + field.label : "");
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

// Each field of the chosen model beside the grid: a flag as a check box,
// choices as a list, the default marked, a read-only field disabled and a
// pattern no choice names shown as such. A change flips the field's bits in
// the pending changes.
function renderFields() {
  const section = $("fields-section");
  section.hidden = !state.fields || !state.portChosen;
  $("defaults").hidden = section.hidden;
  const body = $("fields").tBodies[0];
  body.replaceChildren();
  if (section.hidden) return;
  for (const field of state.fields) {
    const wanted = state.wanted.get(field.switch);
    if (wanted === undefined) continue;
    const row = body.insertRow();
    row.id = "field-row-" + field.name;
    const name = row.insertCell();
    name.textContent = field.label;
    name.title = field.name + (field.description ? ": " + field.description : "");
    const value = fieldValue(field, wanted);
    const cell = row.insertCell();
    if (digitsOf(field, wanted) !== digitsOf(field, state.printer.get(field.switch))) {
      cell.className = "pending";
    }
    let control;
    if (field.flag) {
      control = document.createElement("input");
      control.type = "checkbox";
      control.checked = value === "on";
      control.addEventListener("change", () => {
        const digits = field.values.find((v) => v.value === (control.checked ? "on" : "off")).digits;
        state.wanted.set(field.switch, withDigits(state.wanted.get(field.switch), field, digits));
        render();
      });
    } else {
      control = document.createElement("select");
      for (const choice of field.values) {
        const option = document.createElement("option");
        option.value = choice.digits;
        option.textContent = choice.value + (choice.value === field.default ? " (default)" : "");
        control.append(option);
      }
      if (value.startsWith("unknown (")) {
        const option = document.createElement("option");
        option.value = digitsOf(field, wanted);
        option.textContent = value;
        option.disabled = true;
        control.append(option);
      }
      control.value = digitsOf(field, wanted);
      control.addEventListener("change", () => {
        state.wanted.set(field.switch, withDigits(state.wanted.get(field.switch), field,
                                                  control.value));
        render();
      });
    }
    control.id = "field-" + field.name;
    control.disabled = field.readOnly || state.busy;
    if (field.readOnly) control.title = "read-only: shown, never written";
    cell.append(control);
    const fallback = row.insertCell();
    fallback.textContent = field.default === null ? "" : field.default;
    if (field.default !== null && field.default === value) fallback.className = "at-default";
    row.insertCell().textContent = field.switch + "." + field.bits.join(",");
  }
}

// Factory defaults: every writable field that has a default, staged as
// pending changes; nothing is written before Write.
function stageDefaults() {
  for (const field of state.fields || []) {
    if (field.readOnly || field.default === null) continue;
    const bits = state.wanted.get(field.switch);
    if (bits === undefined) continue;
    const digits = field.values.find((v) => v.value === field.default).digits;
    state.wanted.set(field.switch, withDigits(bits, field, digits));
  }
  render();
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
  renderFields();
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

// The preview's lines: each changed field of a profile's, then each other
// changed bit, with the descriptions the file gives for the switch and the
// bit.
function previewLines(doc) {
  const lines = [];
  // A profile's fields speak for their bits.
  const spoken = new Set();
  for (const f of doc.fields || []) {
    if (!f.changed) continue;
    f.bits.forEach((bit) => spoken.add(f.switch + "." + bit));
    lines.push(changeText({ field: f, from: f.before, to: f.after }));
  }
  for (const s of doc.switches) {
    const bitNotes = s.bitDescriptions || {};
    for (const bit of s.bits) {
      if (spoken.has(s.number + "." + bit)) continue;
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

async function loadModels() {
  const doc = await call("/api/models");
  const select = $("model");
  select.replaceChildren();
  if (doc.current === null) {
    const none = document.createElement("option");
    none.textContent = doc.models.length ? "No model\u2026" : "No model found";
    none.value = "";
    select.append(none);
  }
  for (const model of doc.models) {
    const option = document.createElement("option");
    option.value = String(model.index);
    option.textContent = model.name + " (" + model.model + ")";
    option.title = model.file;
    select.append(option);
  }
  select.value = doc.current === null ? "" : String(doc.current);
  state.fields = doc.fields;
  $("fields-title").textContent = doc.current === null ? "Fields"
    : "Fields of " + doc.models[doc.current].name;
}

async function chooseModel() {
  const value = $("model").value;
  if (value === "") return;
  await post("/api/model", JSON.stringify({ index: Number(value) }));
  await loadModels();
  render();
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
  await loadModels();
  await loadPorts();
  render();
  if (state.portChosen) await readPrinter();
}

document.addEventListener("DOMContentLoaded", () => {
  $("port").addEventListener("change", guarded(choosePort));
  $("model").addEventListener("change", guarded(chooseModel));
  $("defaults").addEventListener("click", stageDefaults);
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
