// The page: a game against the engine, and the engine's analysis of the
// position shown. The rules on the page are chess.js's; the board is
// chessground; the engine runs in Web Workers (engine.js), one for the game
// and one for the analysis, so that neither waits for the other.
import { Chessground } from 'chessground';
import { Chess, validateFen, DEFAULT_POSITION } from 'chess.js';
import { Engine, MOST_THREADS, compileEngine, engineWasm, parseInfo } from './engine.js';
import { moveText, scoreText, pvSan } from './notation.js';

const $ = (id) => document.getElementById(id);
const MOVE_TIME_MS = 1000;

const state = {
  startFen: DEFAULT_POSITION,
  game: new Chess(),
  player: 'white',
  analysing: false,
  newGame: true, // the next search of the game is the first of a game
  lines: [], // analysis lines by multipv index
  analysisDepth: 0,
};

let board = null;
let player = null; // the engine that plays
let analyst = null; // the engine that analyses

function setMessage(text, kind = '') {
  const box = $('message');
  box.textContent = text;
  box.className = kind;
  box.hidden = !text;
}

// ---- the position given in the address

function startFromAddress() {
  const fen = new URLSearchParams(location.search).get('fen');
  if (fen === null) return;
  const check = validateFen(fen.trim());
  let game = null;
  if (check.ok) {
    try {
      game = new Chess(fen.trim());
    } catch (e) {
      check.ok = false;
      check.error = e.message;
    }
  }
  if (!check.ok) {
    setMessage(`The position in the address is not a valid FEN (${check.error}); the game starts from the initial position.`, 'error');
    return;
  }
  state.startFen = game.fen();
  state.game = game;
}

// ---- the board

function colourToMove() {
  return state.game.turn() === 'w' ? 'white' : 'black';
}

function legalDests() {
  const dests = new Map();
  for (const m of state.game.moves({ verbose: true })) {
    if (!dests.has(m.from)) dests.set(m.from, []);
    dests.get(m.from).push(m.to);
  }
  return dests;
}

function engineToMove() {
  return !state.game.isGameOver() && colourToMove() !== state.player;
}

function refreshBoard() {
  const game = state.game;
  const history = game.history({ verbose: true });
  const last = history[history.length - 1];
  const movable = !game.isGameOver() && colourToMove() === state.player;
  board.set({
    fen: game.fen(),
    turnColor: colourToMove(),
    orientation: board.state.orientation,
    lastMove: last ? [last.from, last.to] : undefined,
    check: game.inCheck(),
    movable: { color: movable ? state.player : undefined, dests: movable ? legalDests() : new Map() },
  });
}

function gameEnd() {
  const g = state.game;
  if (g.isCheckmate()) return `Checkmate: ${g.turn() === 'w' ? 'Black' : 'White'} wins.`;
  if (g.isStalemate()) return 'Draw by stalemate.';
  if (g.isThreefoldRepetition()) return 'Draw by threefold repetition.';
  if (g.isInsufficientMaterial()) return 'Draw by insufficient material.';
  if (g.isDrawByFiftyMoves()) return 'Draw by the fifty-move rule.';
  return '';
}

function gameResult() {
  const g = state.game;
  if (g.isCheckmate()) return g.turn() === 'w' ? '0-1' : '1-0';
  if (g.isDraw() || g.isStalemate()) return '1/2-1/2';
  return '*';
}

function pgn() {
  const headers = [
    ['Event', 'Casual game'],
    ['Site', location.host || 'local'],
    ['Date', new Date().toISOString().slice(0, 10).replace(/-/g, '.')],
    ['Round', '-'],
    ['White', state.player === 'white' ? 'Player' : 'Quorvane'],
    ['Black', state.player === 'black' ? 'Player' : 'Quorvane'],
    ['Result', gameResult()],
  ];
  if (state.startFen !== DEFAULT_POSITION) headers.push(['SetUp', '1'], ['FEN', state.startFen]);
  const tags = headers.map(([k, v]) => `[${k} "${v}"]`).join('\n');
  const moves = moveText(state.game.history(), state.startFen);
  return `${tags}\n\n${moves ? moves + ' ' : ''}${gameResult()}\n`;
}

function refreshText() {
  $('moves').textContent = moveText(state.game.history(), state.startFen);
  $('fen').value = state.game.fen();
  const end = gameEnd();
  let status = end;
  if (!end) {
    const side = colourToMove() === 'white' ? 'White' : 'Black';
    status = engineToMove() ? `${side} (the engine) is thinking…` : `${side} to move.`;
    if (state.game.inCheck()) status = `Check. ${status}`;
  }
  $('status').textContent = status;
  $('status').dataset.over = end ? 'yes' : 'no';
  $('takeback').disabled = state.game.history().length === 0;
}

function refresh() {
  refreshBoard();
  refreshText();
  if (state.analysing) analyse();
}

// ---- moves

function isPromotion(from, to) {
  const piece = state.game.get(from);
  return piece && piece.type === 'p' && (to[1] === '8' || to[1] === '1');
}

const PROMOTION_FIGURES = { white: { q: '♕', r: '♖', b: '♗', n: '♘' }, black: { q: '♛', r: '♜', b: '♝', n: '♞' } };

// The piece chosen, or null when the choice is cancelled (the pawn goes back).
function choosePromotion(colour) {
  board.set({ movable: { color: undefined } }); // no other move while choosing
  return new Promise((resolve) => {
    const box = $('promotion');
    box.hidden = false;
    const done = (piece) => {
      box.hidden = true;
      document.removeEventListener('keydown', onKey);
      resolve(piece);
    };
    const onKey = (e) => e.key === 'Escape' && done(null);
    document.addEventListener('keydown', onKey);
    box.querySelectorAll('button[data-piece]').forEach((b) => {
      b.textContent = PROMOTION_FIGURES[colour][b.dataset.piece];
      b.onclick = () => done(b.dataset.piece);
    });
    $('promotion-cancel').onclick = () => done(null);
  });
}

async function userMove(from, to) {
  let promotion;
  if (isPromotion(from, to)) {
    promotion = await choosePromotion(state.player);
    if (!promotion) {
      refreshBoard();
      return;
    }
  }
  try {
    state.game.move({ from, to, promotion });
  } catch (e) {
    refreshBoard();
    return;
  }
  refresh();
  playEngine();
}

// Threads exist only where memory can be shared, on a page with
// cross-origin isolation, and only for an engine that offers them.
function threadsOption(engine) {
  if (!engine.shared || !engine.has('Threads')) return [];
  const count = Math.min(Number($('threads').max), Math.max(1, Number($('threads').value) || 1));
  return [`setoption name Threads value ${count}`];
}

// The engine's move in the game; a search for an earlier position, if any,
// is stopped and its move dropped.
async function playEngine() {
  if (!engineToMove()) return;
  const moves = state.game.history({ verbose: true }).map((m) => m.lan);
  const lines = [];
  if (state.newGame) lines.push('ucinewgame');
  state.newGame = false;
  const level = $('level').value;
  if (player.has('Skill Level')) lines.push(`setoption name Skill Level value ${level}`);
  lines.push(...threadsOption(player));
  lines.push(`position fen ${state.startFen}${moves.length ? ' moves ' + moves.join(' ') : ''}`);
  lines.push(`go movetime ${MOVE_TIME_MS}`);
  const gameBefore = state.game.fen();
  const running = player.run(lines);
  refresh();
  const result = await running;
  if (result.stopped || state.game.fen() !== gameBefore) return; // taken back, or a new game
  const best = result.bestmove && result.bestmove.split(/\s+/)[1];
  if (!best || best === '(none)' || best === '0000') {
    setMessage(`The engine gave no move${result.error ? ': ' + result.error : ''}.`, 'error');
    refresh();
    return;
  }
  let move;
  try {
    move = state.game.move({ from: best.slice(0, 2), to: best.slice(2, 4), promotion: best[4] });
  } catch (e) {
    setMessage(`The engine's move ${best} is not legal here.`, 'error');
    refresh();
    return;
  }
  // The board animates the move, then takes the position as it is after it
  // (a capture en passant, castling's rook, a promotion).
  board.move(move.from, move.to);
  refresh();
  $('status').dataset.lastEngineMove = move.san;
}

function newGame() {
  player.stop();
  state.newGame = true;
  state.game = new Chess(state.startFen);
  setMessage('');
  refresh();
  playEngine();
}

function takeBack() {
  player.stop();
  const g = state.game;
  g.undo();
  // Back to a position where the player is to move.
  while (g.history().length > 0 && colourToMove() !== state.player) g.undo();
  refresh();
  playEngine();
}

// ---- analysis

function showAnalysis(fen) {
  const whiteToMove = fen.split(' ')[1] === 'w';
  const list = $('analysis-lines');
  list.replaceChildren();
  for (const info of state.lines) {
    if (!info) continue;
    const li = document.createElement('li');
    const score = document.createElement('span');
    score.className = 'score';
    score.textContent = scoreText(info, whiteToMove);
    const line = document.createElement('span');
    line.className = 'pv';
    line.textContent = pvSan(fen, info.pv);
    li.append(score, ' ', line);
    list.append(li);
  }
  $('analysis-depth').textContent = state.analysisDepth ? `depth ${state.analysisDepth}` : 'starting…';
}

function analyse() {
  const fen = state.game.fen();
  state.lines = [];
  state.analysisDepth = 0;
  showAnalysis(fen);
  if (state.game.isGameOver()) {
    analyst.stop();
    $('analysis-depth').textContent = 'game over';
    return;
  }
  const lines = [];
  const count = Number($('multipv').value);
  if (analyst.has('MultiPV')) lines.push(`setoption name MultiPV value ${count}`);
  lines.push(...threadsOption(analyst));
  lines.push(`position fen ${fen}`, 'go infinite');
  analyst.run(lines, (line) => {
    const info = parseInfo(line);
    if (!info || info.bound || state.game.fen() !== fen) return;
    if (info.multipv === 1) state.analysisDepth = info.depth;
    state.lines[info.multipv - 1] = info;
    showAnalysis(fen);
  });
}

function toggleAnalysis() {
  state.analysing = !state.analysing;
  $('analysis').setAttribute('aria-pressed', String(state.analysing));
  $('analysis').textContent = state.analysing ? 'Stop analysis' : 'Analysis';
  $('analysis-box').hidden = !state.analysing;
  if (state.analysing) analyse();
  else analyst.stop();
}

// ---- copying

async function copy(text, what) {
  try {
    await navigator.clipboard.writeText(text);
    setMessage(`${what} copied.`);
  } catch (e) {
    const area = $('copy-area');
    area.hidden = false;
    area.value = text;
    area.select();
    const done = document.execCommand && document.execCommand('copy');
    setMessage(done ? `${what} copied.` : `${what} selected below: copy it with Ctrl+C.`);
  }
}

// ---- start

async function start() {
  startFromAddress();
  board = Chessground($('board'), {
    fen: state.game.fen(),
    orientation: state.player,
    movable: { free: false, showDests: true, events: { after: (from, to) => userMove(from, to) } },
    premovable: { enabled: false },
    animation: { enabled: true, duration: 250 },
  });
  $('status').textContent = 'Loading the engine…';
  let module;
  try {
    module = await compileEngine(engineWasm());
  } catch (e) {
    setMessage(`The engine could not be loaded: ${e.message}`, 'error');
    return;
  }
  // Should the engine with threads stop answering, the one without takes
  // its place, for the rest of the page's life.
  const watch = {
    fallback: () => compileEngine(engineWasm(false)),
    onFallback: () => {
      $('threads-row').hidden = true;
      document.body.dataset.engineFallback = 'yes';
      setMessage('The engine with threads did not answer: it runs on one thread now.');
    },
  };
  // One engine after the other: the workers of the second start once the
  // first has answered.
  player = new Engine('engine-worker.js', module, watch);
  const options = await player.readOptions();
  analyst = new Engine('engine-worker.js', player.module, { ...watch, shared: player.shared });
  analyst.options = options;
  // Controls for what this engine offers; the rest stay off.
  $('level').disabled = !options.has('Skill Level');
  $('level-note').hidden = options.has('Skill Level');
  $('multipv').disabled = !options.has('MultiPV');
  $('threads-row').hidden = !(player.shared && options.has('Threads'));
  const most = options.has('Threads') && /\bmax (\d+)/.exec(options.get('Threads').rest);
  $('threads').max = String(Math.min(MOST_THREADS, most ? Number(most[1]) : 1));
  $('threads').value = String(Math.min(4, navigator.hardwareConcurrency || 1, Number($('threads').max)));
  $('threads').onchange = () => state.analysing && analyse();
  document.body.dataset.engine = 'ready';

  $('new').onclick = newGame;
  $('takeback').onclick = takeBack;
  $('flip').onclick = () => board.toggleOrientation();
  $('colour').onchange = () => {
    // The engine may be thinking for the side the person now takes.
    player.stop();
    state.player = $('colour').value;
    board.set({ orientation: state.player });
    refresh();
    playEngine();
  };
  $('analysis').onclick = toggleAnalysis;
  $('multipv').onchange = () => state.analysing && analyse();
  $('copy-pgn').onclick = () => copy(pgn(), 'PGN');
  $('copy-fen').onclick = () => copy(state.game.fen(), 'FEN');
  refresh();
  playEngine();
}

start();
