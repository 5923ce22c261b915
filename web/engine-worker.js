// The engine's Web Worker. The page posts {module, threads, pool} first:
// the compiled engine, which of its two builds that is, and for the one
// with threads the workers it starts with (every one it may need).
//
// threads (a page with cross-origin isolation): the engine with threads,
// started at once for the life of the worker. Its own threads are workers
// of this one, over one shared memory; its input is a ring in that memory
// (see platform/web.cpp), which this worker hands the page as {ring,
// buffer}: the ring's address and the memory. The page writes UCI lines into
// it as they come, "stop" among them.
//
// Without: the engine without threads, one {input} at a time, the UCI lines
// of a run. Each run starts a fresh instance of the engine that reads the
// lines and ends at the end of its input. It cannot hear a later message
// while it searches: the page stops such a search by ending the worker, and
// keeps what the info lines last said.
//
// Either way every output line goes back as {line}, and {done} when the
// engine has ended. A test may give the engine a command line as {args}
// with either message (["bench", "8"]).
/* global QuorvaneEngine */
let compiled = null;
let script = null;

function settings(extra) {
  return {
    ...extra,
    print: (line) => self.postMessage({ line }),
    printErr: (line) => self.postMessage({ line, error: true }),
    instantiateWasm: (imports, receive) => {
      receive(new WebAssembly.Instance(compiled, imports), compiled);
      return {};
    },
    // Where the engine's threads load it from: a factory module run in a
    // worker cannot tell its own address.
    mainScriptUrlOrBlob: new URL(script, self.location.href).href,
    onAbort: (what) => failed(what),
  };
}

function failed(error) {
  self.postMessage({ line: String(error), error: true, done: true });
}

self.onmessage = (event) => {
  const message = event.data;
  if (message.module) {
    compiled = message.module;
    script = message.threads ? 'quorvane-worker.js' : 'quorvane-plain.js';
    importScripts(script);
    if (!message.threads) {
      self.postMessage({ ready: true });
      return;
    }
    QuorvaneEngine(settings({ quorvanePoolSize: message.pool || 3 })).then((engine) => {
      engine.callMain(message.args || []); // main runs on a thread of its own; this returns at once
      self.postMessage({ ring: engine._quorvaneInputRing(), buffer: engine.wasmMemory.buffer });
    }, failed);
  } else if (typeof message.input === 'string') {
    QuorvaneEngine(settings({ quorvaneInput: message.input })).then((engine) => {
      engine.callMain(message.args || []);
      self.postMessage({ done: true });
    }, failed);
  }
};
