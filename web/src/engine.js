// The page's side of the engine: a Web Worker running UCI, one run at a
// time. A run is the lines to send and a callback for every line back; it
// ends with the engine's "bestmove", or at stop(), which ends the worker at
// once (a search in the worker cannot hear a message) and starts a new one.

let compiledModule = null;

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
  constructor(workerUrl, module) {
    this.workerUrl = workerUrl;
    this.module = module;
    this.options = new Map(); // name -> the option line of "uci"
    this.current = null;      // {onLine, resolve, lines}
    this.startWorker();
  }

  startWorker() {
    this.worker = new Worker(this.workerUrl);
    this.worker.onmessage = (event) => this.received(event.data);
    this.worker.onerror = (event) => {
      event.preventDefault();
      this.finish({ error: event.message || 'engine worker failed' });
    };
    this.worker.postMessage({ module: this.module });
  }

  received(message) {
    const run = this.current;
    if (!run) return;
    if (message.line !== undefined) {
      run.lines.push(message.line);
      if (run.onLine) run.onLine(message.line);
      if (message.line.startsWith('bestmove')) run.bestmove = message.line;
    }
    if (message.done) this.finish({});
  }

  finish(extra) {
    const run = this.current;
    if (!run) return;
    this.current = null;
    run.resolve({ bestmove: run.bestmove || null, lines: run.lines, ...extra });
  }

  // Sends the lines (an array) and resolves with {bestmove, lines,
  // stopped?, error?} when the run ends. One run at a time: a new one stops
  // the one before.
  run(lines, onLine) {
    if (this.current) this.stop();
    return new Promise((resolve) => {
      this.current = { onLine, resolve, lines: [], bestmove: null };
      this.worker.postMessage({ input: lines.map((l) => l + '\n').join('') });
    });
  }

  get busy() {
    return this.current !== null;
  }

  stop() {
    if (!this.current) return;
    this.worker.terminate();
    this.finish({ stopped: true });
    this.startWorker();
  }

  // Asks the engine for its options: a run of "uci" alone.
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
