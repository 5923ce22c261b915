// The engine's Web Worker. The page posts {module}, the compiled engine,
// once, then one {input} at a time: the UCI lines of a run. Each run starts
// a fresh instance of the engine, reads the lines, and ends at the end of
// its input; every output line goes back as {line}, and {done} after the
// last. A run cannot hear a later message while it searches (this build has
// no threads to read one): the page stops a search by ending the worker and
// keeps what the info lines last said.
/* global QuorvaneEngine */
importScripts('quorvane-worker.js');

let compiled = null;

self.onmessage = (event) => {
  const message = event.data;
  if (message.module) {
    compiled = message.module;
    self.postMessage({ ready: true });
    return;
  }
  if (typeof message.input !== 'string') return;
  QuorvaneEngine({
    quorvaneInput: message.input,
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
};
