// Notation of the page: the moves numbered as in PGN, a score from White's
// side, an engine's line in SAN.
import { Chess } from 'chess.js';

// The moves as PGN numbers them, from the move number of the start position.
export function moveText(sans, startFen) {
  const fields = startFen.split(' ');
  let number = Number(fields[5]) || 1;
  let white = fields[1] !== 'b';
  const parts = [];
  sans.forEach((san, i) => {
    if (white) parts.push(`${number}. ${san}`);
    else parts.push(i === 0 ? `${number}... ${san}` : san);
    if (!white) number++;
    white = !white;
  });
  return parts.join(' ');
}

// The score of an info line, which is the side to move's, from White's side.
export function scoreText(info, whiteToMove) {
  const sign = whiteToMove ? 1 : -1;
  if (info.score.mate !== undefined) {
    const m = info.score.mate * sign;
    return m > 0 ? `#${m}` : `#-${-m}`;
  }
  const cp = info.score.cp * sign;
  return (cp > 0 ? '+' : cp < 0 ? '−' : '') + (Math.abs(cp) / 100).toFixed(2);
}

// A line of UCI moves in SAN from the FEN, numbered; it ends at a move that is not legal.
export function pvSan(fen, pv) {
  const g = new Chess(fen);
  const sans = [];
  for (const uci of pv) {
    try {
      sans.push(g.move({ from: uci.slice(0, 2), to: uci.slice(2, 4), promotion: uci[4] }).san);
    } catch (e) {
      break;
    }
  }
  return moveText(sans, fen);
}
