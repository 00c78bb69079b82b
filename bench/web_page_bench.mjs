// The page's speed in headless chromium beside the command line's: how soon after loading the
// page is ready, and how long one conversion takes in it (the pipeline call alone, and from
// choosing the file to the answer shown) against a whole native `to-sv0` / `to-sgm` process.
// Medians of 10. Run by scripts/bench after the other benchmarks.
//   node web_page_bench.mjs --dist DIR --cli PATH --inputs DIR --chromium PATH
import { spawnSync } from 'node:child_process';
import { readFileSync } from 'node:fs';
import { createServer } from 'node:http';
import { extname, join, resolve } from 'node:path';
import { Browser, Tab } from '../tests/web/cdp_pipe.mjs';

const option = (name) => process.argv[process.argv.indexOf(`--${name}`) + 1];
const dist = option('dist');
const cli = resolve(option('cli'));
const inputs = resolve(option('inputs'));
const rounds = 10;
const median = (values) => [...values].sort((a, b) => a - b)[Math.floor(values.length / 2)];

const types = { '.html': 'text/html', '.js': 'text/javascript', '.css': 'text/css', '.wasm': 'application/wasm' };
const server = createServer((request, response) => {
  const path = new URL(request.url, 'http://x').pathname;
  const file = join(dist, path === '/' ? 'index.html' : path);
  try {
    const content = readFileSync(file);
    response.writeHead(200, { 'Content-Type': types[extname(file)] ?? 'application/octet-stream' }).end(content);
  } catch {
    response.writeHead(404).end();
  }
});
await new Promise((r) => server.listen(0, '127.0.0.1', r));
const url = `http://127.0.0.1:${server.address().port}/`;

function nativeMs(args) {
  const times = [];
  for (let i = 0; i < rounds; i++) {
    const started = process.hrtime.bigint();
    const run = spawnSync(cli, args, { cwd: inputs });
    if (run.status !== 0) throw new Error(`vantrixer-cli ${args.join(' ')}: ${run.stderr}`);
    times.push(Number(process.hrtime.bigint() - started) / 1e6);
  }
  return median(times);
}

const browser = await Browser.start(option('chromium'));
const tab = await Tab.open(browser);
const ready = [];
for (let i = 0; i < rounds; i++) {
  await tab.goto(url);
  await tab.waitFor(`document.getElementById('messages').dataset.state === 'idle'`);
  ready.push(await tab.evaluate(`performance.getEntriesByName('vantrixer-ready')[0].startTime`));
}

const inPage = async (expression) => {
  const times = [];
  for (let i = 0; i < rounds; i++) times.push(await tab.evaluate(expression));
  return median(times);
};
const bytes = (name) => `Uint8Array.from(atob('${readFileSync(join(inputs, name)).toString('base64')}'), c => c.charCodeAt(0))`;
await tab.evaluate(`window.sgm = ${bytes('game1.sgm')}; window.sv0 = ${bytes('game.sv0')}; window.gba = ${bytes('game.gba')}; 1`);
const toSv0 = await inPage(`(() => { const t = performance.now(); call('to_sv0', [sgm, 'game1.sgm']); return performance.now() - t; })()`);
const toSgm = await inPage(`(() => { const t = performance.now(); call('to_sgm', [sv0, 'game.sv0', gba, 'game.gba']); return performance.now() - t; })()`);

// From choosing the file to the answer and the download shown, as a user waits for it.
const chosen = [];
for (let i = 0; i < rounds; i++) {
  await tab.evaluate(`document.getElementById('messages').dataset.state = 'sent'`);
  const { root } = await tab.send('DOM.getDocument');
  const { nodeId } = await tab.send('DOM.querySelector', { nodeId: root.nodeId, selector: '#state-file' });
  const started = process.hrtime.bigint();
  await tab.send('DOM.setFileInputFiles', { nodeId, files: [join(inputs, 'game1.sgm')] });
  await tab.waitFor(`document.getElementById('messages').dataset.state === 'done'`);
  chosen.push(Number(process.hrtime.bigint() - started) / 1e6);
}
await browser.close();
server.close();

const native = { toSv0: nativeMs(['to-sv0', 'game1.sgm', '-o', 'bench-out.sv0', '-f', '-q']),
                 toSgm: nativeMs(['to-sgm', 'game.sv0', '--rom', 'game.gba', '-o', 'bench-out.sgm', '-f', '-q']) };
const size = (name) => readFileSync(join(dist, name)).length.toLocaleString('en');
console.log(`page files: vantrixer.wasm ${size('vantrixer.wasm')} bytes, vantrixer.js ${size('vantrixer.js')}, ` +
            `page.js ${size('page.js')}, vantrixer-single.html ${size('vantrixer-single.html')}`);
console.log(`page ready after loading:        ${median(ready).toFixed(1)} ms (goal: within 100 ms)`);
console.log(`to-sv0 in the page (the call):    ${toSv0.toFixed(1)} ms, native process ${native.toSv0.toFixed(1)} ms ` +
            `(${(toSv0 / native.toSv0).toFixed(2)}x; goal: within 2x)`);
console.log(`to-sv0 chosen to answer shown:    ${median(chosen).toFixed(1)} ms`);
console.log(`to-sgm in the page (the call):    ${toSgm.toFixed(1)} ms, native process ${native.toSgm.toFixed(1)} ms ` +
            `(${(toSgm / native.toSgm).toFixed(2)}x)`);
