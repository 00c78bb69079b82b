// The page's script: hands chosen files to the converter (vantrixer.js, the pipeline as
// WebAssembly) and shows what it says. Nothing is sent anywhere; every byte stays in the page.
'use strict';

const stateInput = document.getElementById('state-file');
const cartridgeInput = document.getElementById('cartridge-file');
const messages = document.getElementById('messages');
const download = document.getElementById('download');
const downloads = document.getElementById('downloads');
const summary = document.getElementById('summary');
const facts = document.getElementById('facts');
const picture = document.getElementById('picture');

let converter = null;
const ready = createVantrixer().then((module) => {
  converter = module;
  performance.mark('vantrixer-ready');  // what the benchmark reads
  setState('idle');
  messages.replaceChildren(message('Choose a save state to convert.', 'hint'));
});

// One round: the files chosen together, the .sv0 files among them waiting for a cartridge.
let round = newRound();
let keptCartridge = null;  // chosen before any .sv0: used for the next one
let blobUrls = [];

function newRound() {
  return { pending: [], outputs: [], outputNames: new Map(), converted: 0, failed: 0, files: 0 };
}

function setState(state) {
  messages.dataset.state = state;
}

function message(text, kind) {
  const line = document.createElement('p');
  line.className = 'message ' + kind;
  line.textContent = text;
  return line;
}

function say(text, kind) {
  messages.append(message(text, kind));
}

function begin() {
  setState('busy');
  messages.replaceChildren();
  download.hidden = true;
  download.removeAttribute('download');
  download.setAttribute('href', '#');
  downloads.hidden = true;
  downloads.replaceChildren();
  summary.hidden = true;
  for (const url of blobUrls) URL.revokeObjectURL(url);
  blobUrls = [];
}

// Strings and bytes into the module's memory, freed together afterwards.
function call(name, args) {
  const held = [];
  const put = (value) => {
    if (typeof value === 'string') {
      const size = converter.lengthBytesUTF8(value) + 1;
      const at = converter._vantrixer_buffer(size);
      converter.stringToUTF8(value, at, size);
      held.push(at);
      return [at];
    }
    const at = converter._vantrixer_buffer(value.length);
    if (!at) throw new RangeError('not enough memory to read it');
    converter.HEAPU8.set(value, at);
    held.push(at);
    return [at, value.length];
  };
  try {
    const answer = converter['_vantrixer_' + name](...args.flatMap(put));
    return JSON.parse(converter.UTF8ToString(answer));
  } finally {
    for (const at of held) converter._vantrixer_release(at);
  }
}

async function bytesOf(file) {
  return new Uint8Array(await file.arrayBuffer());
}

// A file the page cannot even hand to the converter (too large for the browser's memory) is
// refused with the reason, and the rest go on.
async function guarded(name, work) {
  try {
    return await work();
  } catch (error) {
    refuse(name + ': ' + (error instanceof RangeError ? 'not enough memory to read it' : String(error)));
    return null;
  }
}

async function chooseStates(files) {
  if (files.length === 0) return;
  begin();
  await ready;
  round = newRound();
  round.files = files.length;
  for (const file of files) {
    const bytes = await guarded(file.name, () => bytesOf(file));
    const judged = bytes && await guarded(file.name, () => call('judge', [bytes, file.name]));
    if (!judged) continue;
    if (judged.kind === 'refused') {
      refuse(judged.line);
    } else if (claimOutput(file.name, judged.outputName)) {
      if (judged.kind === 'sgm') {
        await guarded(file.name, () => tell(call('to_sv0', [bytes, file.name])));
      } else {
        round.pending.push({ name: file.name, bytes, line: judged.line });
      }
    }
  }
  if (round.pending.length > 0 && keptCartridge) {
    const cartridge = keptCartridge;
    keptCartridge = null;
    convertPending(cartridge);
  } else if (round.pending.length > 0) {
    for (const waiting of round.pending) say(waiting.line, 'ask');
    setState('asking');
    cartridgeInput.focus();
  } else {
    finish();
  }
}

async function chooseCartridge(file) {
  if (!file) return;
  cartridgeInput.value = '';
  await ready;
  const bytes = await guarded(file.name, () => bytesOf(file));
  if (!bytes) {
    finish();
    return;
  }
  const cartridge = { name: file.name, bytes };
  if (round.pending.length === 0) {
    keptCartridge = cartridge;
    messages.replaceChildren(message(file.name + ': kept for the next .sv0 chosen', 'hint'));
    setState('done');
    return;
  }
  setState('busy');
  // What this round said so far stays; the requests for the cartridge are answered.
  for (const asked of messages.querySelectorAll('.message.ask')) asked.remove();
  convertPending(cartridge);
}

function convertPending(cartridge) {
  for (const waiting of round.pending) {
    try {
      tell(call('to_sgm', [waiting.bytes, waiting.name, cartridge.bytes, cartridge.name]));
    } catch (error) {
      refuse(waiting.name + ': ' + (error instanceof RangeError ? 'not enough memory to read it' : String(error)));
    }
  }
  round.pending = [];
  finish();
}

// Two inputs of one round that would give the same name: the later is refused, as by the
// command line's batch.
function claimOutput(input, output) {
  const earlier = round.outputNames.get(output);
  if (earlier !== undefined) {
    refuse(input + ': not converted: its output ' + output + ' is also the output of ' + earlier +
           '; convert it on its own');
    return false;
  }
  round.outputNames.set(output, input);
  return true;
}

function refuse(line) {
  round.failed += 1;
  say(line, 'error');
}

function tell(outcome) {
  if (!outcome.converted) {
    refuse(outcome.line);
    for (const warning of outcome.warnings) say(warning, 'warning');
    return;
  }
  round.converted += 1;
  say(outcome.line, 'done');
  for (const warning of outcome.warnings) say(warning, 'warning');
  const at = converter._vantrixer_output();
  round.outputs.push({ name: outcome.outputName, bytes: converter.HEAPU8.slice(at, at + outcome.outputSize) });
  showSummary(outcome);
}

function showSummary(outcome) {
  facts.replaceChildren();
  if (!outcome.summaryLabels) return;
  outcome.summaryLabels.forEach((label, i) => {
    const term = document.createElement('dt');
    term.textContent = label;
    const value = document.createElement('dd');
    value.textContent = outcome.summaryValues[i];
    facts.append(term, value);
  });
  const at = converter._vantrixer_picture();
  if (at) {
    const image = new ImageData(new Uint8ClampedArray(converter.HEAPU8.slice(at, at + 240 * 160 * 4).buffer), 240, 160);
    picture.getContext('2d').putImageData(image, 0, 0);
  }
  const game = outcome.summaryValues[outcome.summaryLabels.indexOf('Game')];
  picture.setAttribute('aria-label', 'The picture the save state shows' + (game ? ' (' + game + ')' : ''));
  summary.hidden = false;
}

function link(anchor, name, blob) {
  const url = URL.createObjectURL(blob);
  blobUrls.push(url);
  anchor.href = url;
  anchor.download = name;
}

function finish() {
  if (round.files > 1) {
    say(round.converted + ' converted, ' + round.failed + ' failed', round.failed > 0 ? 'error' : 'done');
  }
  const outputs = round.outputs;
  if (outputs.length === 1) {
    link(download, outputs[0].name, new Blob([outputs[0].bytes], { type: 'application/octet-stream' }));
    download.textContent = 'Download ' + outputs[0].name;
  } else if (outputs.length > 1) {
    link(download, 'vantrixer-converted.zip', new Blob([zipOf(outputs)], { type: 'application/zip' }));
    download.textContent = 'Download all ' + outputs.length + ' files (vantrixer-converted.zip)';
    for (const output of outputs) {
      const item = document.createElement('li');
      const anchor = document.createElement('a');
      link(anchor, output.name, new Blob([output.bytes], { type: 'application/octet-stream' }));
      anchor.textContent = output.name;
      item.append(anchor);
      downloads.append(item);
    }
    downloads.hidden = false;
  }
  if (outputs.length > 0) {
    download.hidden = false;
    download.focus();
  } else {
    summary.hidden = true;
  }
  setState('done');
}

// --- A .zip of stored (uncompressed) files: save states inflate little further. ---

const crcTable = new Uint32Array(256).map((_, n) => {
  let c = n;
  for (let k = 0; k < 8; k++) c = c & 1 ? 0xEDB88320 ^ (c >>> 1) : c >>> 1;
  return c >>> 0;
});

function crc32(bytes) {
  let c = 0xFFFFFFFF;
  for (const byte of bytes) c = crcTable[(c ^ byte) & 0xFF] ^ (c >>> 8);
  return (c ^ 0xFFFFFFFF) >>> 0;
}

function zipOf(files) {
  const encoder = new TextEncoder();
  const now = new Date();
  const time = (now.getHours() << 11) | (now.getMinutes() << 5) | (now.getSeconds() >> 1);
  const date = ((now.getFullYear() - 1980) << 9) | ((now.getMonth() + 1) << 5) | now.getDate();
  const parts = [];
  const central = [];
  let offset = 0;
  const record = (size, fill) => {
    const bytes = new Uint8Array(size);
    fill(new DataView(bytes.buffer));
    return bytes;
  };
  for (const file of files) {
    const name = encoder.encode(file.name);
    const crc = crc32(file.bytes);
    // Version 2.0, UTF-8 names (flag bit 11), stored.
    const common = (view, at) => {
      view.setUint16(at, 20, true);
      view.setUint16(at + 2, 0x0800, true);
      view.setUint16(at + 4, 0, true);
      view.setUint16(at + 6, time, true);
      view.setUint16(at + 8, date, true);
      view.setUint32(at + 10, crc, true);
      view.setUint32(at + 14, file.bytes.length, true);
      view.setUint32(at + 18, file.bytes.length, true);
      view.setUint16(at + 22, name.length, true);
    };
    const local = record(30, (view) => { view.setUint32(0, 0x04034B50, true); common(view, 4); });
    central.push(record(46, (view) => {
      view.setUint32(0, 0x02014B50, true);
      view.setUint16(4, 20, true);
      common(view, 6);
      view.setUint32(42, offset, true);
    }), name);
    parts.push(local, name, file.bytes);
    offset += local.length + name.length + file.bytes.length;
  }
  const centralSize = central.reduce((sum, part) => sum + part.length, 0);
  const end = record(22, (view) => {
    view.setUint32(0, 0x06054B50, true);
    view.setUint16(8, files.length, true);
    view.setUint16(10, files.length, true);
    view.setUint32(12, centralSize, true);
    view.setUint32(16, offset, true);
  });
  return new Blob([...parts, ...central, end]);
}

// --- Choosing and dropping ---

stateInput.addEventListener('change', () => {
  const files = [...stateInput.files];
  stateInput.value = '';  // the same file chosen again converts again
  chooseStates(files);
});
cartridgeInput.addEventListener('change', () => chooseCartridge(cartridgeInput.files[0]));

// A file dropped while a .sv0 waits is its cartridge unless it is a save state itself.
async function dropped(files) {
  if (files.length === 1 && round.pending.length > 0 && converter) {
    const judged = call('judge', [await bytesOf(files[0]), files[0].name]);
    if (judged.kind === 'refused') {
      chooseCartridge(files[0]);
      return;
    }
  }
  chooseStates(files);
}

let dragDepth = 0;
document.addEventListener('dragenter', (event) => {
  event.preventDefault();
  dragDepth += 1;
  document.body.classList.add('dragging');
});
document.addEventListener('dragleave', () => {
  dragDepth = Math.max(0, dragDepth - 1);
  if (dragDepth === 0) document.body.classList.remove('dragging');
});
document.addEventListener('dragover', (event) => {
  event.preventDefault();
  if (event.dataTransfer) event.dataTransfer.dropEffect = 'copy';
});
document.addEventListener('drop', (event) => {
  event.preventDefault();
  dragDepth = 0;
  document.body.classList.remove('dragging');
  const files = event.dataTransfer ? [...event.dataTransfer.files] : [];
  if (files.length > 0) dropped(files);
});
