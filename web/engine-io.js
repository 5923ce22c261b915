// Standard input of the WebAssembly engine, added before the emscripten
// runtime (--pre-js) and installed just before main. Reads of descriptor 0
// come from here, so that the engine can ask whether a line waits before it
// reads (see platform/web.cpp).
//
// Under node: the real standard input. A second, non-blocking handle on the
// same pipe or terminal reads ahead when asked whether input waits; what it
// read is given out before anything read from descriptor 0 itself.
//
// In a Web Worker of a page with cross-origin isolation: a ring of bytes in
// a SharedArrayBuffer (Module.quorvaneShared) that the page writes lines
// into; a read waits on it (Atomics.wait, which a worker may do), and a
// line waits when the page has written more than has been read. Layout: two
// Int32 counters, bytes written and bytes read, then the ring.
//
// In a Web Worker without it: the lines given in Module.quorvaneInput
// before the start, then the end of input. A search in progress never sees
// input waiting, so it ends by its own limits, or the page ends the worker.
Module.preRun = (Module.preRun || []).concat(function () {
  'use strict';
  if (typeof FS === 'undefined') return; // a tool that reads no input
  let pending = [];   // byte arrays read ahead, in order
  let ended = false;  // the end of input has been met
  let waiting;        // () => bool
  let readMore;       // () => Uint8Array, empty at the end of input

  if (ENVIRONMENT_IS_NODE) {
    const fs = require('fs');
    const buffer = Buffer.alloc(65536);
    let alwaysReady = false;
    let probe = -1;
    try {
      const stat = fs.fstatSync(0);
      alwaysReady = stat.isFile();
      if (stat.isFIFO() || stat.isCharacterDevice())
        probe = fs.openSync('/proc/self/fd/0', fs.constants.O_RDONLY | fs.constants.O_NONBLOCK);
    } catch (e) {
      probe = -1; // a socket, or no /proc: the search then stops only by its limits
    }
    const pause = new Int32Array(new SharedArrayBuffer(4));
    readMore = () => {
      for (;;) {
        try {
          const n = fs.readSync(0, buffer, 0, buffer.length, null);
          return Uint8Array.from(buffer.subarray(0, n));
        } catch (e) {
          if (e.code === 'EAGAIN') { Atomics.wait(pause, 0, 0, 5); continue; }
          if (e.code === 'EOF') return new Uint8Array(0);
          throw e;
        }
      }
    };
    waiting = () => {
      if (alwaysReady) return true;
      if (probe < 0) return false;
      try {
        const n = fs.readSync(probe, buffer, 0, buffer.length, null);
        if (n === 0) ended = true;
        else pending.push(Uint8Array.from(buffer.subarray(0, n)));
        return true;
      } catch (e) {
        if (e.code === 'EAGAIN') return false;
        return true; // a broken input: the reader meets it
      }
    };
    Module.quorvaneOutputIsTerminal = () => require('tty').isatty(1);
  } else if (Module.quorvaneShared) {
    const counters = new Int32Array(Module.quorvaneShared, 0, 2);
    const ring = new Uint8Array(Module.quorvaneShared, 8);
    readMore = () => {
      let read = Atomics.load(counters, 1);
      let written;
      while ((written = Atomics.load(counters, 0)) === read) Atomics.wait(counters, 0, written);
      const bytes = new Uint8Array(written - read);
      for (let i = 0; i < bytes.length; i++) bytes[i] = ring[(read + i) % ring.length];
      Atomics.store(counters, 1, written);
      return bytes;
    };
    waiting = () => Atomics.load(counters, 0) !== Atomics.load(counters, 1);
    Module.quorvaneOutputIsTerminal = () => false;
  } else {
    const given = new TextEncoder().encode(Module.quorvaneInput || '');
    pending.push(given);
    readMore = () => new Uint8Array(0);
    waiting = () => false;
    Module.quorvaneOutputIsTerminal = () => false;
  }

  Module.quorvaneInputWaiting = () => ended || pending.some((p) => p.length > 0) || waiting();

  // Emscripten's read of a stream, taken over for descriptor 0.
  const streamRead = FS.read;
  FS.read = function (stream, target, offset, length, position) {
    if (stream.fd !== 0) return streamRead.apply(this, arguments);
    if (length === 0) return 0; // the C library asks for no bytes now and then
    while (!pending.some((p) => p.length > 0)) {
      if (ended) return 0;
      const more = readMore();
      if (more.length === 0) { ended = true; return 0; }
      pending.push(more);
    }
    let done = 0;
    while (done < length && pending.length > 0) {
      const first = pending[0];
      const n = Math.min(first.length, length - done);
      target.set(first.subarray(0, n), offset + done);
      done += n;
      if (n === first.length) pending.shift();
      else pending[0] = first.subarray(n);
    }
    return done;
  };
});
