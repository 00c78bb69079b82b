// The page as a user meets it, in headless chromium: files chosen and dropped, the answer
// read from #messages, the result downloaded through #download; each compared with what
// vantrixer-cli makes of the same files and says about them.
//   node page_test.mjs --dist DIR --cli PATH --fixtures PATH --chromium PATH --work DIR
import assert from 'node:assert/strict';
import { spawnSync } from 'node:child_process';
import { copyFileSync, existsSync, mkdirSync, readFileSync, readdirSync, rmSync, writeFileSync } from 'node:fs';
import { createServer } from 'node:http';
import { extname, join, resolve } from 'node:path';
import { gunzipSync } from 'node:zlib';
import { Browser, Tab } from './cdp_pipe.mjs';

const option = (name) => {
  const at = process.argv.indexOf(`--${name}`);
  if (at < 0 || at + 1 >= process.argv.length) throw new Error(`missing --${name}`);
  return process.argv[at + 1];
};
const dist = option('dist');
const cli = resolve(option('cli'));
const work = option('work');
rmSync(work, { recursive: true, force: true });
const files = join(work, 'files');
mkdirSync(files, { recursive: true });
const made = spawnSync(option('fixtures'), [files], { encoding: 'utf8' });
assert.equal(made.status, 0, made.stderr);

// --- What the command line makes and says, in a folder of its own per case ---
let folders = 0;
function native(args, inputs) {
  const folder = join(work, `native-${++folders}`);
  mkdirSync(folder, { recursive: true });
  for (const [from, to] of inputs) {
    mkdirSync(join(folder, to, '..'), { recursive: true });
    copyFileSync(join(files, from), join(folder, to));
  }
  const run = spawnSync(cli, args, { cwd: folder, encoding: 'utf8' });
  const lines = (text) => text.split('\n').filter(Boolean);
  // The page says what the command line says, without the program's name before it.
  const said = [...lines(run.stdout), ...lines(run.stderr).map((line) => line.replace(/^vantrixer-cli: /, ''))];
  return { status: run.status, said, file: (name) => join(folder, name) };
}
const sv0 = native(['to-sv0', 'game1.sgm'], [['game1.sgm', 'game1.sgm']]);
assert.equal(sv0.status, 0, sv0.said.join('\n'));
copyFileSync(sv0.file('game.sv0'), join(files, 'game.sv0'));
copyFileSync(join(files, 'game.sv0'), join(files, 'other.sv0'));
copyFileSync(join(files, 'game1.sgm'), join(files, 'игра café10.sgm'));

const fresh = native(['to-sgm', 'game.sv0', '--rom', 'game.gba'], [['game.sv0', 'game.sv0'], ['game.gba', 'game.gba']]);
const based = native(['to-sgm', 'game.sv0', '--rom', 'game.gba', '--base', 'base/game1.sgm'],
                     [['game.sv0', 'game.sv0'], ['game.gba', 'game.gba'], ['game1.sgm', 'base/game1.sgm']]);
const inflated = (file) => gunzipSync(readFileSync(file));
// Otherwise the session test below could not fail.
assert.notDeepEqual(inflated(fresh.file('game1.sgm')), inflated(based.file('game1.sgm')));

// --- The page, served as any static server would, every request noted ---
const served = [];
const types = { '.html': 'text/html', '.js': 'text/javascript', '.css': 'text/css', '.wasm': 'application/wasm' };
const server = createServer((request, response) => {
  const path = new URL(request.url, 'http://x').pathname;
  served.push(path);
  const file = join(dist, path === '/' ? 'index.html' : path);
  if (!path.includes('..') && existsSync(file)) {
    response.writeHead(200, { 'Content-Type': types[extname(file)] ?? 'application/octet-stream' });
    response.end(readFileSync(file));
  } else {
    response.writeHead(404).end();
  }
});
await new Promise((resolve) => server.listen(0, '127.0.0.1', resolve));
const origin = `http://127.0.0.1:${server.address().port}`;

const browser = await Browser.start(option('chromium'));
const tab = await Tab.open(browser);
let downloads = 0;

async function open(url = `${origin}/`) {
  await tab.goto(url);
  await tab.waitFor(`document.getElementById('messages').dataset.state === 'idle'`);
}

// Does `action`, then waits until the page has shown its answer (or asks for a cartridge).
async function act(action) {
  await tab.evaluate(`document.getElementById('messages').dataset.state = 'sent'`);
  await action();
  const state = await tab.waitFor(`(s => s === 'done' || s === 'asking' ? s : '')(document.getElementById('messages').dataset.state)`);
  const said = await tab.evaluate(`[...document.querySelectorAll('#messages .message')].map(p => p.textContent)`);
  return { state, said };
}
const choose = (selector, names) => act(() => tab.setFiles(selector, names.map((name) => join(files, name))));

const downloadShown = () => tab.evaluate(`(a => !!a && a.getClientRects().length > 0)(document.getElementById('download'))`);

// Downloads what #download offers the way a keyboard user does: it has the focus after a
// conversion, and Enter follows it. Gives the name it was saved as and its bytes.
async function fetchDownload() {
  assert.equal(await tab.evaluate('document.activeElement.id'), 'download', 'the download has the focus');
  assert.match(await tab.evaluate(`document.getElementById('download').href`), /^blob:/);
  const folder = join(work, `downloads-${++downloads}`);
  mkdirSync(folder);
  await browser.send('Browser.setDownloadBehavior', { behavior: 'allow', downloadPath: folder, eventsEnabled: true });
  const done = browser.event('Browser.downloadProgress', (p) => p.state === 'completed' || p.state === 'canceled');
  await tab.key('Enter', 'Enter', 13);
  assert.equal((await done).state, 'completed');
  const [name] = readdirSync(folder);
  return { name, bytes: readFileSync(join(folder, name)) };
}

// The .sv0s hold the memory areas' addresses, which differ between the two builds: the
// command line's diff compares all else.
function assertSameSv0(bytes, expectedFile) {
  const file = join(work, `page-${++downloads}.sv0`);
  writeFileSync(file, bytes);
  copyFileSync(expectedFile, file + '.expected');
  const diff = spawnSync(cli, ['diff', file, file + '.expected'], { encoding: 'utf8' });
  assert.equal(diff.status, 0, diff.stdout + diff.stderr);
}

// Entries of a .zip of stored files.
function unzip(bytes) {
  const entries = {};
  for (let at = 0; bytes.readUInt32LE(at) === 0x04034B50;) {
    const size = bytes.readUInt32LE(at + 18);
    const nameLength = bytes.readUInt16LE(at + 26);
    const extra = bytes.readUInt16LE(at + 28);
    const name = bytes.subarray(at + 30, at + 30 + nameLength).toString('utf8');
    entries[name] = bytes.subarray(at + 30 + nameLength + extra, at + 30 + nameLength + extra + size);
    at += 30 + nameLength + extra + size;
  }
  return entries;
}

const refusals = [
  ['a damaged .sgm', 'damaged1.sgm'],
  ['a cut-short .sgm', 'short1.sgm'],
  ['a file that is no save state', 'random.bin'],
];

const cases = [
  ['.sgm chosen gives the .sv0 the command line makes', async () => {
    await open();
    const { said } = await choose('#state-file', ['game1.sgm']);
    assert.deepEqual(said, sv0.said);
    const got = await fetchDownload();
    assert.equal(got.name, 'game.sv0');
    assertSameSv0(got.bytes, sv0.file('game.sv0'));
    assert.match(await tab.evaluate(`document.getElementById('facts').textContent`), /MY GAME, game code AMGE/);
  }],
  ['.sv0 asks for the cartridge, then gives the .sgm (a fresh page: sound rebuilt)', async () => {
    await open();
    const asked = await choose('#state-file', ['game.sv0']);
    assert.equal(asked.state, 'asking');
    assert.match(asked.said.join('\n'), /^game\.sv0 .*cartridge image/);
    assert.equal(await tab.evaluate('document.activeElement.id'), 'cartridge-file');
    const { said } = await choose('#cartridge-file', ['game.gba']);
    assert.deepEqual(said, fresh.said);
    const got = await fetchDownload();
    assert.equal(got.name, 'game1.sgm');
    assert.deepEqual(gunzipSync(got.bytes), inflated(fresh.file('game1.sgm')));
  }],
  ['what a .sv0 cannot carry comes from the .sgm converted before in the page', async () => {
    await open();
    await choose('#state-file', ['game1.sgm']);
    await choose('#state-file', ['game.sv0']);
    const { said } = await choose('#cartridge-file', ['game.gba']);
    assert.deepEqual(said, based.said);
    assert.deepEqual(gunzipSync((await fetchDownload()).bytes), inflated(based.file('game1.sgm')));
  }],
  ...refusals.map(([what, name]) => [`${what} is refused, named, and leaves no download`, async () => {
    const expected = native(['convert', name], [[name, name]]);
    assert.equal(expected.status, 1);
    await open();
    await choose('#state-file', ['game1.sgm']);
    assert.ok(await downloadShown());
    const { said } = await choose('#state-file', [name]);
    assert.deepEqual(said, expected.said);
    assert.ok(said[0].startsWith(name));
    assert.equal(await downloadShown(), false);
  }]),
  ['a .sv0 given as the cartridge is refused', async () => {
    const expected = native(['to-sgm', 'game.sv0', '--rom', 'other.sv0'], [['game.sv0', 'game.sv0'], ['other.sv0', 'other.sv0']]);
    assert.equal(expected.status, 1);
    await open();
    await choose('#state-file', ['game.sv0']);
    const { said } = await choose('#cartridge-file', ['other.sv0']);
    assert.deepEqual(said, expected.said);
    assert.match(said[0], /^other\.sv0 is a save state, not a cartridge image/);
    assert.equal(await downloadShown(), false);
  }],
  ['the second half of a 128 KiB flash save is warned about', async () => {
    const expected = native(['to-sv0', 'flash1.sgm'], [['flash1.sgm', 'flash1.sgm']]);
    assert.equal(expected.status, 0);
    assert.ok(expected.said.some((line) => line.startsWith('warning: flash1.sgm: the second half')));
    await open();
    const { said } = await choose('#state-file', ['flash1.sgm']);
    assert.deepEqual(said, expected.said);
    const got = await fetchDownload();
    assert.equal(got.name, 'flash.sv0');
    assertSameSv0(got.bytes, expected.file('flash.sv0'));
  }],
  ['a .sgm dropped on the page converts as if chosen, any script in its name', async () => {
    await open();
    const { said } = await act(() => tab.drop([join(files, 'игра café10.sgm')]));
    assert.deepEqual(said, ['игра café10.sgm -> игра café.sv0']);
    const got = await fetchDownload();
    assert.equal(got.name, 'игра café.sv0');
    assertSameSv0(got.bytes, sv0.file('game.sv0'));
  }],
  ['several files at once give one .zip, and the batch line of the command line', async () => {
    const expected = native(['convert', 'game1.sgm', 'flash1.sgm', 'random.bin'],
                           [['game1.sgm', 'game1.sgm'], ['flash1.sgm', 'flash1.sgm'], ['random.bin', 'random.bin']]);
    await open();
    const { said } = await choose('#state-file', ['game1.sgm', 'flash1.sgm', 'random.bin']);
    assert.deepEqual([...said].sort(), [...expected.said].sort());
    const got = await fetchDownload();
    assert.equal(got.name, 'vantrixer-converted.zip');
    const entries = unzip(got.bytes);
    assert.deepEqual(Object.keys(entries).sort(), ['flash.sv0', 'game.sv0']);
    assertSameSv0(entries['game.sv0'], expected.file('game.sv0'));
    assertSameSv0(entries['flash.sv0'], expected.file('flash.sv0'));
  }],
  ['a .sgm and a .sv0 chosen together: the .sv0 waits for its cartridge and keeps what came before', async () => {
    await open();
    assert.equal((await choose('#state-file', ['game1.sgm', 'game.sv0'])).state, 'asking');
    const { said } = await choose('#cartridge-file', ['game.gba']);
    assert.deepEqual(said, [...sv0.said, ...based.said, '2 converted, 0 failed']);
    const entries = unzip((await fetchDownload()).bytes);
    assertSameSv0(entries['game.sv0'], sv0.file('game.sv0'));
    assert.deepEqual(gunzipSync(entries['game1.sgm']), inflated(based.file('game1.sgm')));
  }],
  ['the page is driven by the keyboard alone: Tab reaches both file choosers', async () => {
    await open();
    const reached = [];
    for (let i = 0; i < 4; i++) {
      await tab.key('Tab', 'Tab', 9);
      reached.push(await tab.evaluate('document.activeElement.id'));
    }
    assert.ok(reached.includes('state-file') && reached.includes('cartridge-file'), reached.join());
    const unlabelled = await tab.evaluate(`[...document.querySelectorAll('input')].filter(i => !i.labels.length).length`);
    assert.equal(unlabelled, 0);
  }],
  ['the single-file page works opened from disk and loads nothing else', async () => {
    const url = `file://${join(dist, 'vantrixer-single.html')}`;
    const start = tab.requests.length;
    await open(url);
    const { said } = await choose('#state-file', ['game1.sgm']);
    assert.deepEqual(said, sv0.said);
    assertSameSv0((await fetchDownload()).bytes, sv0.file('game.sv0'));
    const others = tab.requests.slice(start).filter((request) => request !== url && !/^(data|blob):/.test(request));
    assert.deepEqual(others, []);
  }],
];

let failed = 0;
tab.requests.length = 0;
for (const [name, run] of cases) {
  const started = Date.now();
  try {
    await run();
    console.log(`ok - ${name} (${Date.now() - started} ms)`);
  } catch (error) {
    failed += 1;
    console.log(`not ok - ${name}\n  ${String(error.stack ?? error).replace(/\n/g, '\n  ')}`);
  }
}
// Checked last, over everything the served page did: nothing but its own files was asked for.
const served_ = new Set(served);
try {
  const foreign = tab.requests.filter((url) => !url.startsWith(`${origin}/`) && !url.startsWith('file://') && !/^(data|blob):/.test(url));
  assert.deepEqual(foreign, []);
  for (const path of served_) assert.ok(['/', '/page.css', '/page.js', '/vantrixer.js', '/vantrixer.wasm', '/favicon.ico'].includes(path), path);
  console.log(`ok - no request left the page's origin (${[...served_].join(' ')})`);
} catch (error) {
  failed += 1;
  console.log(`not ok - no request left the page's origin\n  ${error.message}`);
}
await browser.close();
server.close();
console.log(failed ? `${failed} failed` : 'all passed');
process.exit(failed ? 1 : 0);
