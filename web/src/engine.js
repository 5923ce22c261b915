// The page's side of the engine: a Web Worker running UCI. A run is the
// lines to send and a callback for every line back; it ends at the line
// that answers it ("bestmove" for a search, "uciok" for "uci").
//
// With cross-origin isolation (SharedArrayBuffer), the engine with threads:
// one lives as long as the worker, and reads its lines from a ring in its
// own memory, which its worker hands the page, as they are written: stop()
// sends "stop" and the search answers with its best move; the tables stay
// from one search to the next. Without it, the engine without threads:
// every run starts an engine of its own that ends with its input, and
// stop() ends the worker at once (a search there cannot hear a message) and
// starts another.
//
// Watchdogs guard the engine with threads. Its worker must tell where its
// input ring is within a few seconds (Firefox on a busy machine now and then
// blocks a worker for good while it makes the workers of its threads): if
// not, a fresh worker starts, a few times at most. At its start and at each
// change of its thread count it is asked "isready", and if no "readyok"
// comes in time, or no worker has started, its worker is ended and the
// engine without threads takes over, the run in progress begun again there.

const compiled = new Map(); // url -> the compiled engine, once for every worker of the page
const RING_BYTES = 1 << 16; // as platform/web.cpp has it

// The WebAssembly of the engine that this page can run.
export function engineWasm(shared = globalThis.crossOriginIsolated === true) {
  return shared ? 'quorvane-worker.wasm' : 'quorvane-plain.wasm';
}

export function compileEngine(url) {
  if (!compiled.has(url)) {
    const module = fetch(url).then(async (response) => {
      if (!response.ok) throw new Error(`${url}: ${response.status}`);
      return WebAssembly.compile(await response.arrayBuffer());
    });
    module.catch(() => compiled.delete(url));
    compiled.set(url, module);
  }
  return compiled.get(url);
}

export const READY_PATIENCE_MS = 15000;
const START_PATIENCE_MS = 5000; // for the input ring, told some 0.2 s after the start
const STARTS = 3; // workers tried for the engine with threads

// The most search threads the page offers: the engine with threads starts
// with a worker for each, and for its main thread and its input reader.
export const MOST_THREADS = Math.max(1, Math.min(globalThis.navigator?.hardwareConcurrency || 1, 8));

export class Engine {
  // fallback: an async function giving the compiled engine without threads,
  // for the watchdog; onFallback(reason) is told when it has been taken.
  constructor(workerUrl, module, { shared = globalThis.crossOriginIsolated === true, fallback = null,
    onFallback = null, patience = READY_PATIENCE_MS } = {}) {
    this.workerUrl = workerUrl;
    this.module = module;
    this.shared = shared;
    this.fallback = fallback;
    this.onFallback = onFallback;
    this.patience = patience;
    this.threads = 1;         // the thread count last sent
    this.starts = 0;          // workers started for the engine with threads
    this.watchdog = null;     // the timer of an "isready" not yet answered
    this.options = new Map(); // name -> {type, rest} of the option lines of "uci"
    this.current = null;      // the run whose answer is awaited
    this.next = null;         // the run to start when the current one has ended
    this.startWorker();
  }

  startWorker() {
    if (this.shared) {
      this.starts++;
      clearTimeout(this.startTimer);
      this.startTimer = setTimeout(() => this.notStarted(), START_PATIENCE_MS);
    }
    this.worker = new Worker(this.workerUrl);
    this.worker.onmessage = (event) => this.received(event.data);
    this.worker.onerror = (event) => {
      event.preventDefault();
      this.lost(event.message || 'engine worker failed');
    };
    this.worker.postMessage({ module: this.module, threads: this.shared, pool: MOST_THREADS + 2 });
    this.spoken = false; // whether the engine has had "uci", its first line
    this.counters = null; // the engine's input ring, once its worker has told where
    this.backlog = [];
  }

  // The worker of the engine with threads did not start in time: another
  // one, with the lines that were waiting for it; after the last, the
  // engine without threads.
  notStarted() {
    if (!this.shared || this.counters) return;
    if (this.starts >= STARTS) {
      clearTimeout(this.watchdog);
      this.stalled();
      return;
    }
    this.worker.terminate();
    const { spoken, backlog } = this;
    this.startWorker();
    this.spoken = spoken;
    this.backlog = backlog;
    if (this.watchdog) {
      clearTimeout(this.watchdog);
      this.watchdog = setTimeout(() => this.stalled(), this.patience);
    }
  }

  // Lines for the engine with threads, with "isready" after its first line
  // and after a change of its thread count, watched until "readyok".
  guarded(lines) {
    if (!this.shared) return lines;
    const out = [];
    let ask = !this.spoken;
    for (const line of lines) {
      out.push(line);
      const m = /^setoption name Threads value (\d+)$/.exec(line);
      if (m && Number(m[1]) !== this.threads) {
        this.threads = Number(m[1]);
        ask = true;
      }
    }
    if (!ask) return out;
    // Before the search, so that the answer is not held up by it.
    const go = out.findIndex((l) => l.startsWith('go'));
    out.splice(go < 0 ? out.length : go, 0, 'isready');
    clearTimeout(this.watchdog);
    this.watchdog = setTimeout(() => this.stalled(), this.patience);
    return out;
  }

  // No "readyok" in time: the worker is ended, and the engine without
  // threads begins the run again.
  async stalled() {
    this.watchdog = null;
    clearTimeout(this.startTimer);
    if (!this.shared) return;
    this.worker.terminate();
    this.worker = null;
    const reason = 'the engine with threads did not answer';
    let module = null;
    try {
      module = this.fallback && (await this.fallback());
    } catch (e) {
      module = null;
    }
    if (!module) {
      this.shared = false;
      this.finish({ error: reason });
      return;
    }
    this.module = module;
    this.shared = false;
    this.startWorker();
    if (this.onFallback) this.onFallback(reason);
    const run = this.current;
    if (run) {
      run.lines = [];
      if (run.stopped) this.finish({});
      else this.begin(run);
    }
  }

  // Lines into the engine's input ring (its layout in platform/web.cpp);
  // what does not fit, or comes before the ring is known, waits.
  write(lines) {
    this.backlog.push(...new TextEncoder().encode(lines.map((l) => l + '\n').join('')));
    this.flush();
  }

  flush() {
    clearTimeout(this.flushTimer);
    if (!this.counters || !this.backlog.length) return;
    const written = Atomics.load(this.counters, 0);
    const room = RING_BYTES - (written - Atomics.load(this.counters, 1));
    const n = Math.min(room, this.backlog.length);
    for (let i = 0; i < n; i++) this.bytes[(written + i) % RING_BYTES] = this.backlog[i];
    this.backlog.splice(0, n);
    Atomics.store(this.counters, 0, written + n);
    Atomics.add(this.counters, 3, 1);
    Atomics.notify(this.counters, 3);
    if (this.backlog.length) this.flushTimer = setTimeout(() => this.flush(), 10);
  }

  received(message) {
    if (message.ring !== undefined) {
      clearTimeout(this.startTimer);
      this.counters = new Int32Array(message.buffer, message.ring, 4);
      this.bytes = new Uint8Array(message.buffer, message.ring + 16, RING_BYTES);
      this.flush();
      return;
    }
    if (message.line === 'readyok' && this.watchdog) {
      clearTimeout(this.watchdog);
      this.watchdog = null;
    }
    const run = this.current;
    if (run && message.line !== undefined) {
      run.lines.push(message.line);
      if (run.onLine && !run.stopped) run.onLine(message.line);
      if (message.line.startsWith('bestmove')) run.bestmove = message.line;
      if (this.shared && message.line.startsWith(run.until)) this.finish({});
    }
    if (message.done) {
      if (this.shared) this.lost('the engine ended');
      else this.finish({});
    }
  }

  // The worker failed, or its lasting engine ended: a new worker for the
  // runs to come, and the current run ends with the error.
  lost(error) {
    clearTimeout(this.watchdog);
    this.watchdog = null;
    if (this.shared) {
      this.worker.terminate();
      this.startWorker();
    }
    this.finish({ error });
  }

  finish(extra) {
    const run = this.current;
    if (!run) return;
    this.current = null;
    run.resolve({ bestmove: run.bestmove || null, lines: run.lines, stopped: !!run.stopped, ...extra });
    if (this.next) {
      const next = this.next;
      this.next = null;
      this.begin(next);
    }
  }

  begin(run) {
    this.current = run;
    // The first line an engine reads chooses the protocol; in the other
    // kind of worker every run is an engine's first.
    const send = this.spoken || run.send[0] === 'uci' ? run.send : ['uci', ...run.send];
    if (this.shared) {
      const lines = this.guarded(send);
      this.spoken = true;
      this.write(lines);
    } else {
      this.worker.postMessage({ input: send.map((l) => l + '\n').join('') });
    }
  }

  // Sends the lines (an array) and resolves with {bestmove, lines, stopped,
  // error?} when the answer has come. One run at a time: a new one stops
  // the one before, and replaces one still waiting to start.
  run(send, onLine) {
    const until = send.some((l) => l.startsWith('go')) ? 'bestmove' : 'uciok';
    return new Promise((resolve) => {
      const run = { send, onLine, resolve, until, lines: [], bestmove: null };
      if (this.next) {
        this.next.resolve({ bestmove: null, lines: [], stopped: true });
        this.next = null;
      }
      if (!this.current) return this.begin(run);
      this.next = run;
      this.stop();
    });
  }

  get busy() {
    return this.current !== null || this.next !== null;
  }

  // Ends the current search. The run resolves as stopped: its move is not
  // to be played.
  stop() {
    const run = this.current;
    if (!run || run.stopped) return;
    run.stopped = true;
    if (this.shared) {
      if (run.until === 'bestmove') this.write(['stop']);
      return; // the answer ends the run
    }
    this.worker.terminate();
    this.current = null;
    run.resolve({ bestmove: null, lines: run.lines, stopped: true });
    this.startWorker();
    if (this.next) {
      const next = this.next;
      this.next = null;
      this.begin(next);
    }
  }

  // The engine's options, from its answer to "uci".
  async readOptions() {
    const result = await this.run(['uci']);
    this.options.clear();
    for (const line of result.lines) {
      const m = /^option name (.+?) type (\S+)(.*)$/.exec(line);
      if (m) this.options.set(m[1], { type: m[2], rest: m[3] });
    }
    return this.options;
  }

  has(option) {
    return this.options.has(option);
  }
}

// One info line as {depth, multipv, score: {cp}|{mate}, bound, pv: [uci]};
// null for other lines.
export function parseInfo(line) {
  if (!line.startsWith('info ') || !/ pv /.test(line)) return null;
  const words = line.split(/\s+/);
  const info = { multipv: 1, pv: [] };
  for (let i = 1; i < words.length; i++) {
    const w = words[i];
    if (w === 'depth') info.depth = Number(words[++i]);
    else if (w === 'multipv') info.multipv = Number(words[++i]);
    else if (w === 'nodes') info.nodes = Number(words[++i]);
    else if (w === 'score') {
      const kind = words[++i];
      info.score = { [kind]: Number(words[++i]) };
      if (words[i + 1] === 'lowerbound' || words[i + 1] === 'upperbound') info.bound = words[++i];
    } else if (w === 'pv') {
      info.pv = words.slice(i + 1);
      break;
    }
  }
  return info.depth !== undefined && info.score ? info : null;
}
