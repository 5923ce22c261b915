// The page's reading of the engine's info lines and its notation, case by
// case, against what UCI and PGN define: depth, MultiPV index, bounds, mate
// and centipawn scores as the side to move's, turned to White's side; move
// numbers from the FEN's counter, "N..." when Black moves first; an engine
// line in SAN that stops at a move that is not legal.
// Usage: node notation.mjs
import assert from 'node:assert/strict';
import { parseInfo } from '../../web/src/engine.js';
import { moveText, scoreText, pvSan } from '../../web/src/notation.js';

let failures = 0;
function check(name, fn) {
  try {
    fn();
  } catch (e) {
    failures++;
    console.log(`FAIL: ${name}: ${e.message}`);
  }
}

const infoCases = [
  ['info depth 12 seldepth 20 multipv 2 score cp -35 nodes 1000 nps 5 time 3 pv e7e5 g1f3',
    { depth: 12, multipv: 2, score: { cp: -35 }, pv: ['e7e5', 'g1f3'] }],
  ['info depth 9 score mate 3 nodes 1 pv d1h5 g7g6 h5g6', { depth: 9, multipv: 1, score: { mate: 3 } }],
  ['info depth 7 score cp 20 lowerbound nodes 5 pv e2e4', { depth: 7, bound: 'lowerbound' }],
  ['info depth 7 score cp 20 upperbound pv e2e4', { bound: 'upperbound' }],
  ['info string hello pv', null],
  ['info depth 3 currmove e2e4 currmovenumber 1', null],
  ['bestmove e2e4 ponder e7e5', null],
];
for (const [line, want] of infoCases) {
  check(line, () => {
    const got = parseInfo(line);
    if (want === null) return assert.equal(got, null);
    for (const [k, v] of Object.entries(want)) assert.deepEqual(got[k], v, k);
  });
}

const scoreCases = [
  [{ cp: 35 }, true, '+0.35'],
  [{ cp: 35 }, false, '−0.35'],
  [{ cp: -120 }, false, '+1.20'],
  [{ cp: 0 }, false, '0.00'],
  [{ mate: 3 }, true, '#3'],
  [{ mate: 3 }, false, '#-3'],
  [{ mate: -2 }, false, '#2'],
];
for (const [score, whiteToMove, want] of scoreCases) {
  check(`score ${JSON.stringify(score)} with ${whiteToMove ? 'White' : 'Black'} to move`, () =>
    assert.equal(scoreText({ score }, whiteToMove), want));
}

const start = 'rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1';
const blackFirst = 'rnbqkbnr/pppppppp/8/8/4P3/8/PPPP1PPP/RNBQKBNR b KQkq - 0 17';
const textCases = [
  [['e4', 'e5', 'Nf3'], start, '1. e4 e5 2. Nf3'],
  [[], start, ''],
  [['e5', 'Nf3', 'Nc6'], blackFirst, '17... e5 18. Nf3 Nc6'],
];
for (const [sans, fen, want] of textCases) check(`moves ${sans.join(' ')}`, () => assert.equal(moveText(sans, fen), want));

check('a line in SAN', () => assert.equal(pvSan(start, ['e2e4', 'e7e5', 'g1f3', 'b8c6', 'f1b5']), '1. e4 e5 2. Nf3 Nc6 3. Bb5'));
check('a promotion in a line', () => assert.equal(pvSan('8/P7/8/8/8/8/k7/4K3 w - - 0 1', ['a7a8q', 'a2b3']), '1. a8=Q+ Kb3'));
check('a line stops at an illegal move', () => assert.equal(pvSan(blackFirst, ['e7e5', 'e1e3', 'g1f3']), '17... e5'));

if (failures) {
  console.log(`notation: ${failures} failure(s)`);
  process.exit(1);
}
console.log(`notation: ${infoCases.length + scoreCases.length + textCases.length + 3} cases passed`);
