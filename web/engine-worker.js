// The engine's Web Worker. The page posts {module}, the compiled engine,
// first. Then, on a page with cross-origin isolation, {shared}: the ring of
// input that the page writes UCI lines into (see engine-io.js); the engine
// runs for the life of the worker, blocking on that ring between lines.
// Elsewhere, one {input} at a time: the UCI lines of a run. Each run starts
// a fresh instance of the engine, reads the lines, and ends at the end of
// its input. Either way every output line goes back as {line}, and {done}
// when the engine has ended. A run of the second kind cannot hear a later
// message while it searches: the page stops such a search by ending the
// worker, and keeps what the info lines last said.
/* global QuorvaneEngine */
importScripts('quorvane-worker.js');

let compiled = null;

function start(settings) {
  QuorvaneEngine({
    ...settings,
    print: (line) => self.postMessage({ line }),
    printErr: (line) => self.postMessage({ line, error: true }),
    instantiateWasm: (imports, receive) => {
      receive(new WebAssembly.Instance(compiled, imports), compiled);
      return {};
    },
  }).then((engine) => {
    engine.callMain([]);
    self.postMessage({ done: true });
  }, (error) => self.postMessage({ line: String(error), error: true, done: true }));
}

self.onmessage = (event) => {
  const message = event.data;
  if (message.module) {
    compiled = message.module;
    self.postMessage({ ready: true });
  } else if (message.shared) {
    start({ quorvaneShared: message.shared });
  } else if (typeof message.input === 'string') {
    start({ quorvaneInput: message.input });
  }
};
