// Serves a folder (build-web) on localhost, with the headers of
// cross-origin isolation that shared memory, and so threads, need in a
// browser. Usage: node tools/serve-web.mjs [DIR] [PORT] [plain]; PORT 0
// takes any free port; "plain" leaves the isolation headers out, as a plain
// static server would. The first line printed is the address; with
// SERVE_WEB_LOG=1 in the environment, every request follows as a line
// ("GET /path"), for a test to count what the page loads.
import { createServer } from 'node:http';
import { readFile } from 'node:fs/promises';
import { extname, join, normalize, resolve, sep } from 'node:path';

const root = resolve(process.argv[2] || 'build-web');
const port = Number(process.argv[3] ?? 8080);
const isolated = process.argv[4] !== 'plain';
const log = process.env.SERVE_WEB_LOG === '1';
const types = {
  '.html': 'text/html; charset=utf-8',
  '.js': 'text/javascript; charset=utf-8',
  '.mjs': 'text/javascript; charset=utf-8',
  '.css': 'text/css; charset=utf-8',
  '.wasm': 'application/wasm',
  '.png': 'image/png',
  '.svg': 'image/svg+xml',
  '.json': 'application/json',
};

const server = createServer(async (request, response) => {
  const headers = { 'Cache-Control': 'no-cache' };
  if (isolated) {
    headers['Cross-Origin-Opener-Policy'] = 'same-origin';
    headers['Cross-Origin-Embedder-Policy'] = 'require-corp';
    headers['Cross-Origin-Resource-Policy'] = 'same-origin';
  }
  let path = decodeURIComponent(new URL(request.url, 'http://localhost').pathname);
  if (log) console.log(`${request.method} ${path}`);
  if (path.endsWith('/')) path += 'index.html';
  const file = normalize(join(root, path));
  if (file !== root && !file.startsWith(root + sep)) {
    response.writeHead(403, headers).end();
    return;
  }
  try {
    const body = await readFile(file);
    response.writeHead(200, { ...headers, 'Content-Type': types[extname(file)] || 'application/octet-stream' });
    response.end(request.method === 'HEAD' ? undefined : body);
  } catch (e) {
    response.writeHead(404, { ...headers, 'Content-Type': 'text/plain' }).end('not found\n');
  }
});
server.listen(port, '127.0.0.1', () => {
  console.log(`http://localhost:${server.address().port}/`);
});
