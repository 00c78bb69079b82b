// The page as one file that works opened from disk: its style and scripts put inline, the
// WebAssembly inside the script (emcc -sSINGLE_FILE), and its security policy saying so.
//   node web-single.mjs PAGE.html CONVERTER.js OUT.html
import { readFileSync, writeFileSync } from 'node:fs';
import { dirname, join } from 'node:path';

const [page, converter, out] = process.argv.slice(2);
const folder = dirname(page);
// Inside <script>, a "</script" would end it early.
const inline = (text) => text.replace(/<\/(script)/gi, '<\\/$1');
let html = readFileSync(page, 'utf8');
const replace = (from, to) => {
  if (!html.includes(from)) throw new Error(`web-single: ${page} has no ${from}`);
  html = html.replace(from, () => to);
};
replace('<link rel="stylesheet" href="page.css">', `<style>\n${readFileSync(join(folder, 'page.css'), 'utf8')}</style>`);
replace('<script src="vantrixer.js"></script>', `<script>\n${inline(readFileSync(converter, 'utf8'))}</script>`);
replace('<script src="page.js"></script>', `<script>\n${inline(readFileSync(join(folder, 'page.js'), 'utf8'))}</script>`);
replace("script-src 'self' 'wasm-unsafe-eval'; style-src 'self'; connect-src 'self'",
        "script-src 'unsafe-inline' 'wasm-unsafe-eval'; style-src 'unsafe-inline'; connect-src 'none'");
writeFileSync(out, html);
