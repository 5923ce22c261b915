// The page's two engines in a Web Worker of headless chromium, over the
// worker's own protocol (web/engine-worker.js), on a page with cross-origin
// isolation: each one's bench gives the signature; the engine with threads
// searches with 4 of them, answers "stop" with a legal move (by chess.js),
// searches again with 1 thread and answers "isready", all through the ring
// in its memory. Prints each bench line, for the speed against the native
// build's.
// Usage: node engine-browser.mjs BUILD_WEB_DIR [CHROMIUM]
import { spawn } from 'node:child_process';
import { createRequire } from 'node:module';
import { dirname, join, resolve } from 'node:path';
import { fileURLToPath } from 'node:url';

const here = dirname(fileURLToPath(import.meta.url));
const require = createRequire(join(here, '..', '..', 'web', 'package.json'));
const puppeteer = require('puppeteer-core');
const { Chess } = require('chess.js');
const [site = 'build-web', chromium = '/usr/bin/chromium'] = process.argv.slice(2);
const SIGNATURE = 'bench: 9372136 nodes ';

let failures = 0;
function fail(text) {
  console.log(`FAIL: ${text}`);
  failures++;
}

const server = spawn(process.execPath, [join(here, '..', '..', 'tools', 'serve-web.mjs'), resolve(site), '0'], {
  stdio: ['ignore', 'pipe', 'inherit'],
});
const base = await new Promise((res, rej) => {
  server.stdout.once('data', (d) => res(String(d).trim()));
  server.once('exit', () => rej(new Error('the server ended')));
});
const browser = await puppeteer.launch({ executablePath: chromium, headless: true, args: ['--no-sandbox', '--disable-dev-shm-usage'] });

// In the page: an engine worker of the given build; send(lines) writes
// into its ring, until(prefix) resolves with the first line from then on
// that starts so (or null after the bound), and lines keeps them all.
const helpers = () => {
  window.startEngine = async (threads, args) => {
    const module = await WebAssembly.compileStreaming(fetch(threads ? 'quorvane-worker.wasm' : 'quorvane-plain.wasm'));
    const worker = new Worker('engine-worker.js');
    const engine = { lines: [], waiting: [], ring: null };
    worker.onerror = (e) => engine.lines.push(`worker error: ${e.message}`);
    worker.onmessage = (e) => {
      const m = e.data;
      if (m.ring !== undefined) engine.ring = m;
      if (m.line === undefined) return;
      engine.lines.push(m.line);
      engine.waiting = engine.waiting.filter((w) => !(m.line.startsWith(w.prefix) && (w.done(m.line), true)));
    };
    engine.until = (prefix, ms = 120000) => new Promise((done) => {
      engine.waiting.push({ prefix, done });
      setTimeout(() => done(null), ms);
    });
    engine.send = (lines) => {
      const words = new Int32Array(engine.ring.buffer, engine.ring.ring, 4);
      const bytes = new Uint8Array(engine.ring.buffer, engine.ring.ring + 16, 1 << 16);
      const text = lines.map((l) => l + '\n').join('');
      const at = Atomics.load(words, 0);
      for (let i = 0; i < text.length; i++) bytes[(at + i) % bytes.length] = text.charCodeAt(i);
      Atomics.store(words, 0, at + text.length);
      Atomics.add(words, 3, 1);
      Atomics.notify(words, 3);
    };
    worker.postMessage({ module, threads, args, pool: 6 }); // main, the input reader, 4 search threads
    if (!threads && args) worker.postMessage({ input: '', args });
    if (threads && !args) while (!engine.ring) await new Promise((r) => setTimeout(r, 10));
    window.engine = engine;
  };
};

try {
  const page = await browser.newPage();
  page.on('pageerror', (e) => fail(`page error: ${e.message}`));
  // A document of the site that starts nothing itself, isolated as the page.
  await page.goto(base + 'engine-worker.js');
  if (!(await page.evaluate(() => crossOriginIsolated))) fail('the page is not cross-origin isolated');
  await page.evaluate(helpers);

  for (const threads of [true, false]) {
    const name = threads ? 'with threads' : 'without threads';
    const line = await page.evaluate(async (t) => {
      await window.startEngine(t, ['bench', '8']);
      return window.engine.until('bench:', 300000);
    }, threads);
    if (!line || !line.startsWith(SIGNATURE)) fail(`bench 8 of the engine ${name}: ${line}`);
    else console.log(`${line} (chromium, ${name})`);
  }

  const result = await page.evaluate(async () => {
    await window.startEngine(true);
    const e = window.engine;
    e.send(['uci']);
    if (!(await e.until('uciok'))) return { error: 'no uciok' };
    e.send(['setoption name Threads value 4', 'position startpos', 'go infinite']);
    await new Promise((r) => setTimeout(r, 2000));
    const stopped = performance.now();
    e.send(['stop']);
    const best = await e.until('bestmove', 30000);
    const answer = performance.now() - stopped;
    e.send(['setoption name Threads value 1', 'position startpos moves e2e4', 'go depth 8']);
    const again = await e.until('bestmove');
    e.send(['isready']);
    const ready = await e.until('readyok', 30000);
    return { best, answer, again, ready, lines: e.lines };
  });
  if (result.error) {
    fail(result.error);
  } else {
    const legal = (fen, line) => {
      const move = line && line.split(' ')[1];
      try {
        return new Chess(fen).move({ from: move.slice(0, 2), to: move.slice(2, 4), promotion: move[4] }) && move;
      } catch (e) {
        return null;
      }
    };
    const first = result.lines.slice(0, result.lines.indexOf(result.best));
    const infos = first.filter((l) => l.startsWith('info depth'));
    if (!legal(new Chess().fen(), result.best)) fail(`4 threads stopped: "${result.best}", not a legal move`);
    else if (result.answer > 5000) fail(`"stop" with 4 threads answered after ${Math.round(result.answer)} ms`);
    else console.log(`4 threads: ${infos.length ? infos[infos.length - 1].replace(/ pv .*/, '') : 'no info line'}; "stop" answered in ${Math.round(result.answer)} ms: ${result.best}`);
    const afterE4 = new Chess();
    afterE4.move('e4');
    if (!legal(afterE4.fen(), result.again)) fail(`1 thread after 4: "${result.again}", not a legal move`);
    if (!result.ready) fail('no readyok after the searches');
    const errors = result.lines.filter((l) => /error|abort|exception/i.test(l));
    if (errors.length) fail(`the engine said: ${errors.join(' | ')}`);
  }
} catch (e) {
  fail(`the test stopped: ${e.stack || e}`);
} finally {
  await browser.close();
  server.kill();
}
if (failures) {
  console.log(`engine in chromium: ${failures} failure(s)`);
  process.exit(1);
}
console.log('engine in chromium: the signature with and without threads; 4 threads stop at once');
