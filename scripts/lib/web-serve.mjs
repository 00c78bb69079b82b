// A static server for the page, for trying it out: the files of one folder on 127.0.0.1,
// with the types browsers want and no other headers (the page needs none).
//   node web-serve.mjs FOLDER PORT
import { createServer } from 'node:http';
import { readFile } from 'node:fs/promises';
import { extname, join, normalize, sep } from 'node:path';

const [folder, port] = process.argv.slice(2);
const types = { '.html': 'text/html; charset=utf-8', '.js': 'text/javascript', '.css': 'text/css',
                '.wasm': 'application/wasm', '.zip': 'application/zip' };
const server = createServer(async (request, response) => {
  const path = decodeURIComponent(new URL(request.url, 'http://localhost').pathname);
  const file = normalize(join(folder, path.endsWith('/') ? path + 'index.html' : path));
  if (!file.startsWith(normalize(folder + sep))) {
    response.writeHead(403).end();
    return;
  }
  try {
    const content = await readFile(file);
    response.writeHead(200, { 'Content-Type': types[extname(file)] || 'application/octet-stream' }).end(content);
  } catch {
    response.writeHead(404).end('not found');
  }
});
server.listen(Number(port), '127.0.0.1', () => {
  console.log(`Vantrixer's page: http://127.0.0.1:${server.address().port}/  (Ctrl-C ends)`);
});
