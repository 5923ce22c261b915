// The threads probe in a Web Worker: posts {ring, buffer} (the address of
// the probe's input ring and its shared memory) for the page to write
// lines into, then every line the probe prints as {line}.
/* global Probe */
importScripts('threads-probe.js');
Probe({
  print: (line) => self.postMessage({ line }),
  printErr: (line) => self.postMessage({ line }),
  // Where the threads' workers load the program from: a factory module run
  // in a worker cannot tell its own address.
  mainScriptUrlOrBlob: new URL('threads-probe.js', self.location.href).href,
}).then((probe) => {
  self.postMessage({ ring: probe._probeRing(), buffer: probe.wasmMemory.buffer });
});
