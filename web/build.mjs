// Builds the page into the folder given (build-web): the bundle of src/,
// the board's style sheets with the page's own, the engine's worker and the
// engine's two builds, from build-web/engine (threads) and build-web/plain.
// Everything the page loads is there.
import { build } from 'esbuild';
import { copyFileSync, readFileSync, writeFileSync, mkdirSync } from 'node:fs';
import { join, dirname } from 'node:path';
import { fileURLToPath } from 'node:url';

const here = dirname(fileURLToPath(import.meta.url));
const out = process.argv[2] || join(here, '..', 'build-web');
mkdirSync(out, { recursive: true });

await build({
  entryPoints: [join(here, 'src', 'main.js')],
  bundle: true,
  minify: true,
  format: 'iife',
  target: ['chrome100', 'firefox100'],
  outfile: join(out, 'app.js'),
  logLevel: 'warning',
});

const assets = join(here, 'node_modules', 'chessground', 'assets');
const css = ['chessground.base.css', 'chessground.brown.css', 'chessground.cburnett.css']
  .map((f) => readFileSync(join(assets, f), 'utf8'))
  .concat(readFileSync(join(here, 'style.css'), 'utf8'))
  .join('\n');
writeFileSync(join(out, 'app.css'), css);
copyFileSync(join(here, 'index.html'), join(out, 'index.html'));
copyFileSync(join(here, 'engine-worker.js'), join(out, 'engine-worker.js'));
// The engine with threads (and the script of its threads' workers), and without.
for (const f of ['quorvane-worker.js', 'quorvane-worker.wasm', 'quorvane-worker.worker.js'])
  copyFileSync(join(out, 'engine', f), join(out, f));
for (const f of ['quorvane-plain.js', 'quorvane-plain.wasm'])
  copyFileSync(join(out, 'plain', f), join(out, f));
console.log(`page: ${out}/index.html`);
