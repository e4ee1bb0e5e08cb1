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
  fields: null,        // the chosen model's fields (GET /api/models), or null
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
      // Pointing at a bit names its field.
      const field = fieldOf(number, bit);
      box.title = "switch " + number + " bit " + bit + (field ? ": " + field.label : "");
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
    control.disabled = field.readOnly;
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
  renderFields();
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
  await call("/api/model", {
    method: "POST",
    headers: { "Content-Type": "application/json" },
    body: JSON.stringify({ index: Number(value) }),
  });
  await loadModels();
  render();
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
  // A profile's fields speak for their bits.
  const spoken = new Set();
  for (const f of doc.fields || []) {
    if (!f.changed) continue;
    f.bits.forEach((bit) => spoken.add(f.switch + "." + bit));
    const item = document.createElement("li");
    item.textContent = changeText({ field: f, from: f.before, to: f.after });
    list.append(item);
  }
  for (const s of doc.switches) {
    for (const bit of s.bits) {
      if (spoken.has(s.number + "." + bit)) continue;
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
  await loadModels();
  await loadPorts();
  render();
  if (state.portChosen) await readPrinter();
}

document.addEventListener("DOMContentLoaded", () => {
  $("port").addEventListener("change", guarded(choosePort));
  $("model").addEventListener("change", guarded(chooseModel));
  $("defaults").addEventListener("click", stageDefaults);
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
