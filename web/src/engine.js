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

let compiledModule = null;
const RING_BYTES = 1 << 16; // as platform/web.cpp has it

// The WebAssembly of the engine that this page can run.
export function engineWasm(shared = globalThis.crossOriginIsolated === true) {
  return shared ? 'quorvane-worker.wasm' : 'quorvane-plain.wasm';
}

// The engine compiled once for every worker of the page.
export async function compileEngine(url) {
  if (!compiledModule) {
    const response = await fetch(url);
    if (!response.ok) throw new Error(`${url}: ${response.status}`);
    compiledModule = await WebAssembly.compile(await response.arrayBuffer());
  }
  return compiledModule;
}

export class Engine {
  constructor(workerUrl, module, { shared = globalThis.crossOriginIsolated === true } = {}) {
    this.workerUrl = workerUrl;
    this.module = module;
    this.shared = shared;
    this.options = new Map(); // name -> {type, rest} of the option lines of "uci"
    this.current = null;      // the run whose answer is awaited
    this.next = null;         // the run to start when the current one has ended
    this.startWorker();
  }

  startWorker() {
    this.worker = new Worker(this.workerUrl);
    this.worker.onmessage = (event) => this.received(event.data);
    this.worker.onerror = (event) => {
      event.preventDefault();
      this.lost(event.message || 'engine worker failed');
    };
    this.worker.postMessage({ module: this.module, threads: this.shared });
    this.spoken = false; // whether the engine has had "uci", its first line
    this.counters = null; // the engine's input ring, once its worker has told where
    this.backlog = [];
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
      this.counters = new Int32Array(message.buffer, message.ring, 4);
      this.bytes = new Uint8Array(message.buffer, message.ring + 16, RING_BYTES);
      this.flush();
      return;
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
      this.spoken = true;
      this.write(send);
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
