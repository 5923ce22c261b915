// The page in headless chromium or Firefox (over WebDriver BiDi), used as
// a person uses it: moves by click and by drag, the legal moves shown, a
// promotion chosen, take back, the engine's replies (at a low level too,
// when the engine has levels), the move list, the end of a game, Analysis
// on a position whose score's sign is known, a bad and a good ?fen=,
// copying the FEN and the PGN. Every request that leaves localhost is
// refused and counted, and any error in the console fails the test.
// Screenshots go to the output folder. The rules are checked with chess.js,
// not the page's own word. With cross-origin isolation the page keeps one
// engine per worker and stops it with "stop"; without (plain), it starts an
// engine per search and ends the worker to stop one: the same checks run on
// either.
// Usage: node page.mjs BUILD_WEB_DIR OUTPUT_DIR [isolated|plain]
//                      [chromium|firefox] [BROWSER_EXECUTABLE]
import { spawn, spawnSync } from 'node:child_process';
import { mkdirSync, readFileSync } from 'node:fs';
import { createRequire } from 'node:module';
import { dirname, join, resolve } from 'node:path';
import { fileURLToPath } from 'node:url';

const here = dirname(fileURLToPath(import.meta.url));
const webDir = join(here, '..', '..', 'web');
const require = createRequire(join(webDir, 'package.json'));
const puppeteer = require('puppeteer-core');
const { Chess } = require('chess.js');

const [site = 'build-web', out = 'build-web/page-test', mode = 'isolated', browserName = 'chromium', executable] =
  process.argv.slice(2);
const firefox = browserName === 'firefox';
mkdirSync(out, { recursive: true });
const START = 'rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1';
const WAIT = 60000; // generous: a loaded machine, and the engine thinks a second per move

let failures = 0;
function fail(text) {
  console.log(`FAIL: ${text}`);
  failures++;
}
function ok(text) {
  console.log(`ok: ${text}`);
}

// The server of make serve-web, on a free port; it names every request
// after its address, and served keeps them.
const server = spawn(process.execPath, [join(here, '..', '..', 'tools', 'serve-web.mjs'), resolve(site), '0', mode], {
  stdio: ['ignore', 'pipe', 'inherit'],
  env: { ...process.env, SERVE_WEB_LOG: '1' },
});
const served = [];
const base = await new Promise((res, rej) => {
  let rest = '';
  server.stdout.on('data', (d) => {
    rest += d;
    let at;
    while ((at = rest.indexOf('\n')) >= 0) {
      const line = rest.slice(0, at).trim();
      rest = rest.slice(at + 1);
      if (/^https?:/.test(line)) res(line);
      else served.push(line);
    }
  });
  server.once('exit', () => rej(new Error('the server ended')));
});
const loads = (path) => served.filter((l) => l === `GET ${path}`).length;
// The engine's options, by its own word under node: the thread counts it
// takes, and whether it has levels.
const engineOptions = spawnSync(process.execPath, [join(site, 'quorvane-node.js')],
  { input: 'uci\nquit\n', encoding: 'utf8' }).stdout;
const engineThreads = /option name Threads type spin default 1 min 1 max (\d+)/.exec(engineOptions);
const engineLevels = /^option name Skill Level type spin .*\bmin 0 max 20\b/m.test(engineOptions);

// Besides the pages' requests refused one by one below, either browser
// sends whatever else is not for localhost to a proxy that is not there
// (the discard port of this machine), so that nothing of its own gets out
// either.
const nowhere = { host: '127.0.0.1', port: 9 };
const browser = await puppeteer.launch(firefox ? {
  browser: 'firefox',
  executablePath: executable || '/usr/bin/firefox-esr',
  headless: true,
  extraPrefsFirefox: {
    // Firefox has no clipboard permissions to grant: this lets the test
    // read back what the page copied without a paste prompt.
    'dom.events.testing.asyncClipboard': true,
    'network.proxy.type': 1,
    'network.proxy.http': nowhere.host,
    'network.proxy.http_port': nowhere.port,
    'network.proxy.ssl': nowhere.host,
    'network.proxy.ssl_port': nowhere.port,
    'network.proxy.socks': nowhere.host,
    'network.proxy.socks_port': nowhere.port,
    'network.proxy.socks_remote_dns': true,
    'network.proxy.no_proxies_on': 'localhost, 127.0.0.1',
  },
} : {
  executablePath: executable || '/usr/bin/chromium',
  headless: true,
  // Chromium leaves localhost out of the proxy by itself.
  args: ['--no-sandbox', '--disable-dev-shm-usage', '--no-first-run', `--proxy-server=${nowhere.host}:${nowhere.port}`],
});
const outside = [];
const consoleErrors = [];
// The address of a request the test makes to see it refused; the browser's
// own error about it is no fault of the page (Firefox may log it after the
// request has been answered).
const probe = 'http://example.invalid/x.js';

async function open(query = '') {
  const page = await browser.newPage();
  await page.setViewport({ width: 1100, height: 700 });
  await page.setRequestInterception(true);
  page.on('request', (request) => {
    const url = new URL(request.url());
    if (url.protocol === 'data:' || url.protocol === 'blob:' || url.hostname === 'localhost' || url.hostname === '127.0.0.1') {
      request.continue();
    } else {
      outside.push(request.url());
      request.abort();
    }
  });
  page.on('console', (m) => {
    if (m.type() !== 'error') return;
    const at = m.location()?.url || '';
    if (!m.text().includes(probe) && at !== probe) consoleErrors.push(`${query || '/'}: ${m.text()}${at ? ` (${at})` : ''}`);
  });
  page.on('pageerror', (e) => {
    if (!e.message.includes(probe)) consoleErrors.push(`${query || '/'}: ${e.message}`);
  });
  const started = Date.now();
  await page.goto(base + query, { waitUntil: 'load' });
  await page.waitForSelector('body[data-engine="ready"]', { timeout: WAIT });
  page.readyMs = Date.now() - started;
  page.started = started;
  await keptThreads(page, 'at the start');
  return page;
}

// The page's watchdog hands a stalled engine with threads over to the one
// without; that is no hang for the person, but for the engine with threads
// it is a fault, which this test does not let pass.
async function keptThreads(page, when) {
  if (mode !== 'isolated') return;
  if (await page.evaluate(() => document.body.dataset.engineFallback === 'yes')) {
    fail(`${when}: the engine with threads stopped answering, and the page fell back to the one without`);
  }
}

// The centre of a square on the board, for either orientation.
async function square(page, name) {
  const box = await (await page.$('#board')).boundingBox();
  const white = await page.$eval('#board', (b) => b.classList.contains('orientation-white') || !!b.querySelector('.orientation-white'));
  const file = name.charCodeAt(0) - 97;
  const rank = Number(name[1]) - 1;
  const size = box.width / 8;
  const col = white ? file : 7 - file;
  const row = white ? 7 - rank : rank;
  return { x: box.x + (col + 0.5) * size, y: box.y + (row + 0.5) * size };
}
async function click(page, from, to) {
  const a = await square(page, from);
  await page.mouse.click(a.x, a.y);
  const b = await square(page, to);
  await page.mouse.click(b.x, b.y);
}
async function drag(page, from, to) {
  const a = await square(page, from);
  const b = await square(page, to);
  await page.mouse.move(a.x, a.y);
  await page.mouse.down();
  await page.mouse.move((a.x + b.x) / 2, (a.y + b.y) / 2, { steps: 5 });
  await page.mouse.move(b.x, b.y, { steps: 5 });
  await page.mouse.up();
}
// A screenshot once the board's animation (250 ms) is over.
async function shot(page, name) {
  await new Promise((r) => setTimeout(r, 400));
  await page.screenshot({ path: join(out, name) });
}
const text = (page, sel) => page.$eval(sel, (e) => e.textContent.trim());
async function waitMoves(page, pattern, what) {
  try {
    await page.waitForFunction((src) => new RegExp(src).test(document.getElementById('moves').textContent.trim()),
      { timeout: WAIT }, pattern.source);
    return await text(page, '#moves');
  } catch (e) {
    fail(`${what}: the move list is "${await text(page, '#moves')}", not /${pattern.source}/`);
    return null;
  }
}
// The SAN moves of a move list, checked legal from the FEN by chess.js.
function playable(fen, moves) {
  const game = new Chess(fen);
  for (const token of moves.split(/\s+/)) {
    if (/^\d+\.(\.\.)?$/.test(token)) continue;
    try {
      game.move(token);
    } catch (e) {
      return null;
    }
  }
  return game;
}

try {
  // A game from the start: a click move, the engine's reply, the legal
  // moves of a piece shown, a drag, take back.
  let page = await open();
  ok(`page ready in ${page.readyMs} ms`);
  const isolated = await page.evaluate(() => crossOriginIsolated);
  if (isolated !== (mode === 'isolated')) fail(`crossOriginIsolated is ${isolated} on the ${mode} server`);
  await shot(page, 'start.png');
  await click(page, 'e2', 'e4');
  let moves = await waitMoves(page, /^1\. e4 \S+$/, 'after e4 by clicks');
  if (moves) {
    const game = playable(START, moves);
    if (!game) fail(`the move list "${moves}" is not legal chess`);
    else ok(`clicked e2-e4, the engine replied: ${moves}`);
    ok(`first engine move ${Date.now() - page.started} ms after the page was opened (the engine thinks 1000 ms)`);
  }
  const a = await square(page, 'g1');
  await page.mouse.click(a.x, a.y);
  // The board draws the destinations at its next frame.
  await page.waitForFunction(() => document.querySelectorAll('#board square.move-dest').length > 0, { timeout: 5000 }).catch(() => {});
  const dests = await page.$$eval('#board square.move-dest', (s) => s.length);
  const knight = moves && playable(START, moves).moves({ square: 'g1' }).length;
  if (dests !== knight) fail(`the knight on g1 shows ${dests} destinations, not its ${knight} legal moves`);
  else ok(`the knight on g1 shows its ${knight} legal squares`);
  const b = await square(page, 'f3');
  await page.mouse.click(b.x, b.y);
  moves = await waitMoves(page, /^1\. e4 \S+ 2\. Nf3 \S+$/, 'after Nf3');
  await page.click('#takeback');
  moves = await waitMoves(page, /^1\. e4 \S+$/, 'after take back');
  if (moves) ok(`take back: ${moves}`);
  // A piece still sliding back from the take back cannot be picked up.
  await new Promise((r) => setTimeout(r, 400));
  await drag(page, 'd2', 'd4');
  moves = await waitMoves(page, /^1\. e4 \S+ 2\. d4 \S+$/, 'after d4 by drag');
  if (moves && !playable(START, moves)) fail(`the move list "${moves}" is not legal chess`);
  else if (moves) ok(`dragged d2-d4: ${moves}`);
  // Once the reply's animation is over, the board holds the pieces of the
  // position the moves give, no more (a capture's victim gone).
  await new Promise((r) => setTimeout(r, 800));
  const pieces = await page.$$eval('#board cg-board piece:not(.ghost)', (p) => p.length);
  const game = moves && playable(START, moves);
  const count = game && game.board().flat().filter(Boolean).length;
  if (pieces !== count) fail(`the board shows ${pieces} pieces, the position has ${count}`);
  else ok(`the board shows the ${count} pieces of the position`);
  await shot(page, 'game.png');

  // The FEN copied is the position of the move list.
  if (!firefox) {
    const context = browser.defaultBrowserContext();
    await context.overridePermissions(base, ['clipboard-read', 'clipboard-write', 'clipboard-sanitized-write']);
  }
  await page.click('#copy-fen');
  await page.waitForFunction(() => /copied/.test(document.getElementById('message').textContent), { timeout: WAIT });
  const fen = await page.evaluate(() => navigator.clipboard.readText());
  const expected = moves && playable(START, moves);
  if (expected && fen !== expected.fen()) fail(`copied FEN ${fen}, the moves give ${expected.fen()}`);
  else ok(`copied FEN ${fen}`);
  await page.click('#copy-pgn');
  await page.waitForFunction(() => /PGN copied/.test(document.getElementById('message').textContent), { timeout: WAIT });
  const pgn = await page.evaluate(() => navigator.clipboard.readText());
  const loaded = new Chess();
  try {
    loaded.loadPgn(pgn);
    if (loaded.fen() !== fen) fail(`the copied PGN ends at ${loaded.fen()}, not ${fen}`);
    else ok('copied PGN reads back to the same position');
  } catch (e) {
    fail(`the copied PGN does not read: ${e.message}\n${pgn}`);
  }

  // A request that leaves localhost is refused (and counted, then forgiven).
  const fetched = await page.evaluate((u) => fetch(u).then(() => 'loaded', () => 'refused'), probe);
  if (fetched !== 'refused' || !outside.includes(probe)) fail(`a request to ${probe}: ${fetched}`);
  else ok('a request leaving localhost is refused');
  outside.splice(outside.indexOf(probe), 1);
  await page.close();

  // A low level: the page asks for it, and the weakened engine still
  // answers with a legal move.
  if (engineLevels) {
    page = await open();
    if (await page.$eval('#level', (e) => e.disabled)) fail('the Level control is off, though the engine lists Skill Level');
    await page.select('#level', '0');
    await click(page, 'g1', 'f3');
    moves = await waitMoves(page, /^1\. Nf3 \S+$/, 'at level 0 after Nf3');
    if (moves && !playable(START, moves)) fail(`at level 0 the move list "${moves}" is not legal chess`);
    else if (moves) ok(`at level 0 the engine replied: ${moves}`);
    await page.close();
  } else {
    console.log('skip: the engine lists no Skill Level, so no game at a low level');
  }

  // Analysis: White a queen up, Black to move; the score is White's, so
  // positive; the best line is legal SAN from the position.
  const up = '4k3/8/8/8/8/8/3Q4/4K3 b - - 0 1';
  page = await open('?fen=' + encodeURIComponent(up));
  await page.select('#colour', 'black'); // the person moves Black's pieces

  await page.click('#analysis');
  try {
    await page.waitForFunction(() => {
      const m = /depth (\d+)/.exec(document.getElementById('analysis-depth').textContent);
      return m && Number(m[1]) >= 6 && document.querySelector('#analysis-lines li');
    }, { timeout: WAIT });
    const score = await text(page, '#analysis-lines li .score');
    const line = await text(page, '#analysis-lines li .pv');
    if (!/^\+/.test(score) && !/^#\d/.test(score)) fail(`White a queen up scores ${score}, not positive for White`);
    else ok(`analysis of a queen up with Black to move: ${await text(page, '#analysis-depth')}, ${score}, ${line}`);
    if (!/^1\.\.\. K/.test(line) || !playable(up, line)) fail(`the best line "${line}" is not legal SAN from ${up}`);
  } catch (e) {
    fail(`no analysis to depth 6: "${await text(page, '#analysis-box')}"`);
  }
  await shot(page, 'analysis.png');
  // It follows the position: after Black's move the best line is White's,
  // and Black's again once the engine has replied (which may come before a
  // slow machine has shown White's line).
  await click(page, 'e8', 'f7');
  await page.waitForFunction(() => /1\.\.\. Kf7/.test(document.getElementById('moves').textContent), { timeout: WAIT });
  try {
    await page.waitForFunction(() => {
      const li = document.querySelector('#analysis-lines li .pv');
      const played = document.getElementById('moves').textContent.trim().split(/\s+/).length;
      return li && (played === 2 ? /^2\. / : /^2\.\.\. /).test(li.textContent);
    }, { timeout: WAIT });
    ok(`after 1... Kf7 the analysis follows: ${await text(page, '#analysis-lines li .pv')}`);
  } catch (e) {
    fail(`the analysis did not follow the move: ${await text(page, '#analysis-box')}`);
  }
  // Taken back to the start, the analysis is of Black's move again.
  await page.waitForFunction(() => /^1\.\.\. Kf7 2\. \S+$/.test(document.getElementById('moves').textContent.trim()),
    { timeout: WAIT }).catch(() => {});
  await page.click('#takeback');
  try {
    await page.waitForFunction(() => {
      const li = document.querySelector('#analysis-lines li .pv');
      return document.getElementById('moves').textContent.trim() === '' && li && /^1\.\.\. K/.test(li.textContent);
    }, { timeout: WAIT });
    ok(`taken back, the analysis follows: ${await text(page, '#analysis-lines li .pv')}`);
  } catch (e) {
    fail(`after take back: moves "${await text(page, '#moves')}", analysis ${await text(page, '#analysis-box')}`);
  }
  await page.click('#analysis');
  if (!(await page.$eval('#analysis-box', (e) => e.hidden))) fail('Analysis pressed again leaves the analysis shown');
  await page.close();

  // The engine's threads. On an isolated page the engine with threads,
  // whose every thread is a worker that loads the script of the engine's
  // workers, all of them at the start: main, the input reader and a search
  // thread for each the Threads control offers (the hardware threads, at
  // most 8, and not past the engine's maximum), for each of the page's two
  // engines; an analysis with 6 threads (or the most offered) makes no
  // worker more. Elsewhere the engine without threads, and no control.
  {
    const before = loads('/quorvane-worker.worker.js');
    page = await open();
    const row = !(await page.$eval('#threads-row', (e) => e.hidden));
    if (mode === 'isolated') {
      const most = Number(await page.$eval('#threads', (e) => e.max));
      const cores = await page.evaluate(() => navigator.hardwareConcurrency);
      const offered = Math.min(Math.max(1, Math.min(cores, 8)), engineThreads ? Number(engineThreads[1]) : 1);
      const pool = 2 * (Math.max(1, Math.min(cores, 8)) + 2);
      const threads = Math.min(6, most);
      if (!row) fail('no Threads control on an isolated page');
      else if (most !== offered) fail(`the Threads control goes to ${most}, not ${offered} (${cores} hardware threads, the engine's maximum ${engineThreads && engineThreads[1]})`);
      await page.click('#threads', { clickCount: 3 });
      await page.keyboard.type(String(threads));
      await page.click('#analysis');
      try {
        await page.waitForFunction(() => {
          const m = /depth (\d+)/.exec(document.getElementById('analysis-depth').textContent);
          return m && Number(m[1]) >= 8;
        }, { timeout: WAIT });
        // The search's helpers start perhaps after the first iterations.
        await new Promise((r) => setTimeout(r, 2000));
        const workers = loads('/quorvane-worker.worker.js') - before;
        if (workers !== pool) fail(`an analysis with ${threads} threads: ${workers} engine workers loaded, not the ${pool} of the start`);
        else ok(`an analysis with ${threads} threads of at most ${most}: ${await text(page, '#analysis-depth')}, ${workers} engine workers, all made at the start`);
      } catch (e) {
        fail(`no analysis to depth 8 with ${threads} threads: "${await text(page, '#analysis-box')}"`);
      }
      await keptThreads(page, `an analysis with ${threads} threads`);
      await page.click('#analysis');
    } else {
      if (row) fail('a Threads control without cross-origin isolation');
      if (loads('/quorvane-worker.wasm') > 0 || loads('/quorvane-plain.wasm') === 0) {
        fail(`without isolation the page loaded ${loads('/quorvane-worker.wasm')} engines with threads, ${loads('/quorvane-plain.wasm')} without`);
      } else {
        ok('without isolation the engine without threads, and no Threads control');
      }
    }
    await page.close();
  }

  // The watchdog: an engine with threads that never answers, as a worker
  // blocked for good does, whether its worker never tells its input ring or
  // tells it and then reads nothing. The page must not wait for ever: it
  // ends the worker, and the engine without threads (the real one) plays,
  // with a note; no Threads control then.
  if (mode === 'isolated') {
    for (const stall of ['silent', 'deaf']) {
      const stalled = await browser.newPage();
      await stalled.setViewport({ width: 1100, height: 700 });
      await stalled.setRequestInterception(true);
      stalled.on('request', (request) => {
        const url = new URL(request.url());
        if (url.pathname === '/engine-worker.js' && !url.search) {
          request.respond({
            contentType: 'text/javascript',
            headers: { 'Cross-Origin-Embedder-Policy': 'require-corp', 'Cross-Origin-Resource-Policy': 'same-origin' },
            body: `importScripts('engine-worker.js?real');
const real = self.onmessage;
self.onmessage = (e) => {
  if (!(e.data.module && e.data.threads)) return real(e);
  if (${JSON.stringify(stall)} === 'deaf') self.postMessage({ ring: 0, buffer: new SharedArrayBuffer(16 + (1 << 16)) });
};`,
          });
        } else {
          request.continue();
        }
      });
      stalled.on('pageerror', (e) => consoleErrors.push(`stalled engine: ${e.message}`));
      const started = Date.now();
      await stalled.goto(base);
      try {
        await stalled.waitForSelector('body[data-engine="ready"]', { timeout: WAIT });
        const note = await stalled.$eval('#message', (e) => (e.hidden ? '' : e.textContent));
        const threadsHidden = await stalled.$eval('#threads-row', (e) => e.hidden);
        if (!/did not answer/.test(note)) fail(`an engine with threads that is ${stall}: the note says "${note}"`);
        if (!threadsHidden) fail(`an engine with threads that is ${stall}: the Threads control still shows`);
        await click(stalled, 'e2', 'e4');
        await stalled.waitForFunction(() => /^1\. e4 \S+$/.test(document.getElementById('moves').textContent.trim()),
          { timeout: WAIT });
        const reply = await text(stalled, '#moves');
        if (!playable(START, reply)) fail(`after the fallback the move list "${reply}" is not legal chess`);
        else ok(`an engine with threads that is ${stall}: ready after ${Date.now() - started} ms without threads ("${note}"), then ${reply}`);
      } catch (e) {
        fail(`an engine with threads that is ${stall}: the page waits, "${await text(stalled, '#status')}"`);
      }
      await stalled.close();
    }
  }

  // A bad FEN: a clear message, the start position.
  page = await open('?fen=' + encodeURIComponent('rnbqkbnr/pppppppp/8/8 w KQkq - 0 1'));
  const message = await page.$eval('#message', (e) => (e.hidden ? '' : e.textContent));
  const shown = await page.$eval('#fen', (e) => e.value);
  if (!/not a valid FEN/.test(message) || shown !== START) fail(`bad FEN: message "${message}", position ${shown}`);
  else ok(`bad FEN: "${message}"`);
  await shot(page, 'bad-fen.png');
  await page.close();

  // A promotion chosen: the pawn becomes a knight (a black pawn stays, so
  // that the material suffices and the engine replies).
  page = await open('?fen=' + encodeURIComponent('2k5/P7/8/8/8/8/7p/4K3 w - - 0 1'));
  // Cancelled first: the pawn stays, no move made.
  await click(page, 'a7', 'a8');
  await page.waitForSelector('#promotion:not([hidden])', { timeout: WAIT });
  await page.click('#promotion-cancel');
  if ((await text(page, '#moves')) !== '' || !(await page.$eval('#promotion', (e) => e.hidden))) {
    fail(`a cancelled promotion leaves moves "${await text(page, '#moves')}"`);
  }
  await click(page, 'a7', 'a8');
  await page.waitForSelector('#promotion:not([hidden])', { timeout: WAIT });
  await shot(page, 'promotion.png');
  await page.click('#promotion button[data-piece="n"]');
  moves = await waitMoves(page, /^1\. a8=N \S+$/, 'promotion to a knight');
  if (moves) ok(`promotion chosen: ${moves}`);
  await page.close();

  // The options an engine offers, sent when it lists them: the page against
  // a stand-in engine that lists Skill Level, MultiPV and Threads; Threads
  // only with cross-origin isolation.
  {
    page = await browser.newPage();
    await page.setRequestInterception(true);
    page.on('request', (request) => {
      if (new URL(request.url()).pathname === '/engine-worker.js') {
        // A worker of an isolated page must itself be served isolated.
        request.respond({
          contentType: 'text/javascript',
          headers: { 'Cross-Origin-Embedder-Policy': 'require-corp', 'Cross-Origin-Resource-Policy': 'same-origin' },
          body: readFileSync(join(here, 'mock-engine-worker.js')),
        });
      } else {
        request.continue();
      }
    });
    page.on('pageerror', (e) => consoleErrors.push(`mock: ${e.message}`));
    await page.evaluateOnNewDocument(() => {
      window.mockLines = [];
      new BroadcastChannel('mock-engine').onmessage = (e) => window.mockLines.push(e.data);
    });
    await page.goto(base);
    await page.waitForSelector('body[data-engine="ready"]', { timeout: WAIT });
    if (await page.$eval('#level', (e) => e.disabled)) fail('the Level control is off for an engine with Skill Level');
    if (await page.$eval('#multipv', (e) => e.disabled)) fail('the Lines control is off for an engine with MultiPV');
    const threadsShown = !(await page.$eval('#threads-row', (e) => e.hidden));
    if (threadsShown !== (mode === 'isolated')) fail(`the Threads control ${threadsShown ? 'shows' : 'hides'} on the ${mode} server`);
    // 3 threads, or the most the page offers on a smaller machine.
    const mockThreads = threadsShown ? Math.min(3, Number(await page.$eval('#threads', (e) => e.max))) : 0;
    if (threadsShown) {
      await page.$eval('#threads', (e, n) => { e.value = String(n); }, mockThreads);
    }
    await page.select('#multipv', '3');
    await page.click('#analysis');
    await page.waitForFunction(() => document.querySelectorAll('#analysis-lines li').length === 3, { timeout: WAIT })
      .catch(() => {});
    const shown = await page.$$eval('#analysis-lines li', (l) => l.map((e) => e.textContent.replace(/\s+/g, ' ').trim()));
    const expectedLines = ['+0.40 1. e4 e5', '+0.30 1. d4 e5', '+0.20 1. Nf3 e5'];
    if (JSON.stringify(shown) !== JSON.stringify(expectedLines)) fail(`MultiPV 3 shows ${JSON.stringify(shown)}`);
    else ok(`MultiPV 3: ${shown.join(' | ')}`);
    await page.click('#analysis');
    await page.select('#level', '7');
    await page.select('#colour', 'black');
    await waitMoves(page, /^1\. e4$/, 'the stand-in engine playing White');
    const sent = await page.evaluate(() => window.mockLines);
    for (const line of ['setoption name MultiPV value 3', 'setoption name Skill Level value 7', 'go infinite', 'go movetime 1000']) {
      if (!sent.includes(line)) fail(`the page never sent "${line}"; it sent ${JSON.stringify(sent)}`);
    }
    if (mode === 'isolated') {
      const before = failures;
      if (!sent.includes(`setoption name Threads value ${mockThreads}`)) fail(`Threads ${mockThreads} not sent: ${JSON.stringify(sent)}`);
      if (!sent.includes('stop')) fail(`Analysis ended without "stop": ${JSON.stringify(sent)}`);
      // Two workers, each with one engine for its life.
      if (sent.filter((l) => l === 'uci').length !== 2) fail(`"uci" not once per worker: ${JSON.stringify(sent)}`);
      if (failures === before) ok('Skill Level, MultiPV and Threads sent as the engine lists them; "stop" ends the analysis');
    } else if (sent.some((l) => l.startsWith('setoption name Threads'))) {
      fail('Threads sent without cross-origin isolation');
    } else {
      ok('Skill Level and MultiPV sent as the engine lists them, no Threads without isolation');
    }
    // Threefold repetition: the person's king shuttles a1-a2, the engine's a8-a7.
    await page.goto(base + '?fen=' + encodeURIComponent('kr6/8/8/8/8/8/8/KR6 w - - 0 1'));
    await page.waitForSelector('body[data-engine="ready"]', { timeout: WAIT });
    await page.select('#colour', 'white');
    const shuttle = [['a1', 'a2'], ['a2', 'a1'], ['a1', 'a2'], ['a2', 'a1']];
    for (let i = 0; i < shuttle.length; i++) {
      await click(page, ...shuttle[i]);
      await page.waitForFunction((n) => document.getElementById('moves').textContent.trim().split(/\s+/).length === n,
        { timeout: WAIT }, 3 * (i + 1)).catch(() => {});
    }
    const status = await text(page, '#status');
    if (!/^Draw by threefold repetition/.test(status)) fail(`after ${await text(page, '#moves')}: "${status}"`);
    else ok(`${await text(page, '#moves')}: ${status}`);
    await page.close();
  }

  // Ends of games: mate and stalemate by the person's move.
  for (const [fen, from, to, pattern] of [
    ['6k1/5ppp/8/8/8/8/8/R5K1 w - - 0 1', 'a1', 'a8', /^Checkmate: White wins/],
    ['7k/8/8/6Q1/8/8/8/K7 w - - 0 1', 'g5', 'g6', /^Draw by stalemate/],
    ['8/8/8/3k4/8/5r2/8/3K2N1 w - - 0 1', 'g1', 'f3', /^Draw by insufficient material/],
    ['8/8/8/3k4/8/8/3R4/3K4 w - - 99 80', 'd2', 'h2', /^Draw by the fifty-move rule/],
  ]) {
    page = await open('?fen=' + encodeURIComponent(fen));
    await click(page, from, to);
    try {
      await page.waitForFunction((src) => new RegExp(src).test(document.getElementById('status').textContent),
        { timeout: WAIT }, pattern.source);
      ok(`${from}-${to} from ${fen}: ${await text(page, '#status')}`);
    } catch (e) {
      fail(`${from}-${to} from ${fen}: the status says "${await text(page, '#status')}"`);
    }
    if (pattern.source.startsWith('^Checkmate')) await shot(page, 'mate.png');
    await page.close();
  }
} catch (e) {
  fail(`the test stopped: ${e.stack || e}`);
} finally {
  await browser.close();
  server.kill();
}

if (outside.length) fail(`requests that left localhost: ${outside.join(', ')}`);
if (consoleErrors.length) fail(`errors in the console:\n${consoleErrors.join('\n')}`);
if (failures) {
  console.log(`page (${mode}, ${browserName}): ${failures} failure(s)`);
  process.exit(1);
}
console.log(`page (${mode}, ${browserName}): all checks passed`);
