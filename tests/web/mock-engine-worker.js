// A stand-in for the engine's worker in the page test: it speaks both of
// the worker's protocols ({input}: the lines of one run; with threads:
// lines from its input ring, for the life of the worker) as an engine that
// offers Skill Level, MultiPV and Threads; it names every line it gets on
// the BroadcastChannel "mock-engine", for the test to read. A search gives
// one info line per MultiPV line (first moves from the start position) and
// its best move, an infinite one at "stop": e2e4 from the start position,
// elsewhere Black's king from a8 to a7 and back, to repeat a position.
const told = new BroadcastChannel('mock-engine');
const FIRST = ['e2e4', 'd2d4', 'g1f3', 'c2c4', 'b1c3'];

let lines = 1;
let searching = false;
let best = 'e2e4';
const say = (line) => self.postMessage({ line });

// One line of input, answered as an engine would.
function answer(line) {
  told.postMessage(line);
  if (line === 'stop' && searching) {
    searching = false;
    say(`bestmove ${best}`);
  } else if (line === 'uci') {
    say('id name Mock');
    say('option name Skill Level type spin default 20 min 0 max 20');
    say('option name MultiPV type spin default 1 min 1 max 5');
    say('option name Threads type spin default 1 min 1 max 64');
    say('uciok');
  } else if (line === 'isready') {
    say('readyok');
  } else if (line.startsWith('setoption name MultiPV value ')) {
    lines = Number(line.split(' ').pop());
  } else if (line.startsWith('position ')) {
    const moves = line.split(' moves ')[1];
    const count = moves ? moves.split(' ').length : 0;
    best = count === 0 ? 'e2e4' : count % 4 === 1 ? 'a8a7' : 'a7a8';
  } else if (line.startsWith('go')) {
    for (let k = 1; k <= lines; k++) say(`info depth 9 multipv ${k} score cp ${50 - 10 * k} nodes 100 pv ${FIRST[k - 1]} e7e5`);
    if (!line.includes('infinite')) say(`bestmove ${best}`);
    else searching = true;
  }
}

self.onmessage = (event) => {
  const message = event.data;
  if (message.module && !message.threads) {
    self.postMessage({ ready: true });
  } else if (typeof message.input === 'string') {
    lines = 1;
    for (const line of message.input.split('\n').filter(Boolean)) answer(line);
    // An infinite search never ends by itself: no end of the run then.
    if (!searching) self.postMessage({ done: true });
  } else if (message.module) {
    // The engine's input ring (platform/web.cpp), here in memory of its own.
    const buffer = new SharedArrayBuffer(16 + (1 << 16));
    const words = new Int32Array(buffer, 0, 4);
    const ring = new Uint8Array(buffer, 16);
    self.postMessage({ ring: 0, buffer });
    let text = '';
    for (;;) {
      const events = Atomics.load(words, 3);
      const read = Atomics.load(words, 1);
      const written = Atomics.load(words, 0);
      if (written === read) {
        Atomics.wait(words, 3, events);
        continue;
      }
      for (let i = read; i < written; i++) text += String.fromCharCode(ring[i % ring.length]);
      Atomics.store(words, 1, written);
      let at;
      while ((at = text.indexOf('\n')) >= 0) {
        answer(text.slice(0, at));
        text = text.slice(at + 1);
      }
    }
  }
};
