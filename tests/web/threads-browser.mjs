// The threads probe (threads-probe.cpp, built for a browser) in a Web
// Worker of a page with cross-origin isolation, in headless chromium: the
// page writes lines into the probe's input ring in the probe's own shared
// memory; four threads must report while the reader thread waits, and
// "stop", written half a second after "go", must end them.
// Usage: node threads-browser.mjs SITE_DIR PROBE_PATH [CHROMIUM]
//   PROBE_PATH: the folder of threads-probe.js under SITE_DIR, as a URL path.
import { spawn } from 'node:child_process';
import { createRequire } from 'node:module';
import { dirname, join, resolve } from 'node:path';
import { fileURLToPath } from 'node:url';

const here = dirname(fileURLToPath(import.meta.url));
const require = createRequire(join(here, '..', '..', 'web', 'package.json'));
const puppeteer = require('puppeteer-core');
const [site, probePath, chromium = '/usr/bin/chromium'] = process.argv.slice(2);

const server = spawn(process.execPath, [join(here, '..', '..', 'tools', 'serve-web.mjs'), resolve(site), '0'], {
  stdio: ['ignore', 'pipe', 'inherit'],
});
const base = await new Promise((res, rej) => {
  server.stdout.once('data', (d) => res(String(d).trim()));
  server.once('exit', () => rej(new Error('the server ended')));
});
const browser = await puppeteer.launch({ executablePath: chromium, headless: true, args: ['--no-sandbox', '--disable-dev-shm-usage'] });
let lines;
try {
  const page = await browser.newPage();
  await page.goto(base);
  lines = await page.evaluate((path) => new Promise((done) => {
    const got = [];
    const worker = new Worker(`${path}/threads-probe-worker.js`);
    worker.onerror = (e) => done(got.concat(`worker error: ${e.message}`));
    worker.onmessage = (e) => {
      if (e.data.ring === undefined) {
        got.push(e.data.line);
        if (e.data.line === 'bye') done(got);
        return;
      }
      const counters = new Int32Array(e.data.buffer, e.data.ring, 2);
      const bytes = new Uint8Array(e.data.buffer, e.data.ring + 8, 1 << 16);
      const write = (text) => {
        const at = Atomics.load(counters, 0);
        for (let i = 0; i < text.length; i++) bytes[(at + i) % bytes.length] = text.charCodeAt(i);
        Atomics.store(counters, 0, at + text.length);
        Atomics.notify(counters, 0);
      };
      write('hello\ngo\n');
      setTimeout(() => write('stop\nquit\n'), 500);
    };
    setTimeout(() => done(got.concat('(no "bye" within 60 s)')), 60000);
  }), probePath);
} finally {
  await browser.close();
  server.kill();
}
const want = ['echo hello', 'thread 0 counting', 'thread 1 counting', 'thread 2 counting', 'thread 3 counting', 'stopped by stop', 'bye'];
if (JSON.stringify([...lines].sort()) !== JSON.stringify([...want].sort())) {
  console.log(`FAIL: threads in the browser: ${JSON.stringify(lines)}`);
  process.exit(1);
}
console.log('threads: four in a Web Worker of chromium report while the reader waits on the page\'s ring');
