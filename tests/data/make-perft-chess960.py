#!/usr/bin/env python3
"""Writes perft-chess960.epd: Chess960 positions with their perft counts as
Debian's stockfish gives them (UCI_Chess960 on, "go perft N"), so that the
counts come from another program than the one under test.

The positions: the 960 start set-ups in X-FEN by their standard numbering
(at depth 1-3), hand-made positions for the castling rules (to depth 5),
and middle games that stockfish reaches from some set-ups by playing itself
at a fixed node count (to depth 4), written as stockfish writes them.

Usage: make-perft-chess960.py [STOCKFISH] > perft-chess960.epd
"""
import subprocess
import sys

STOCKFISH = sys.argv[1] if len(sys.argv) > 1 else "/usr/games/stockfish"

KNIGHTS = [(0, 1), (0, 2), (0, 3), (0, 4), (1, 2), (1, 3), (1, 4), (2, 3), (2, 4), (3, 4)]


def back_rank(n):
    """The white back rank of set-up number n (0-959); 518 is standard chess."""
    rank = [None] * 8
    rank[2 * (n % 4) + 1] = "B"
    n //= 4
    rank[2 * (n % 4)] = "B"
    n //= 4
    empty = [f for f in range(8) if rank[f] is None]
    rank[empty[n % 6]] = "Q"
    n //= 6
    empty = [f for f in range(8) if rank[f] is None]
    for i in KNIGHTS[n]:
        rank[empty[i]] = "N"
    for f, piece in zip([f for f in range(8) if rank[f] is None], "RKR"):
        rank[f] = piece
    return "".join(rank)


def start_fen(n):
    r = back_rank(n)
    return f"{r.lower()}/pppppppp/8/8/8/8/PPPPPPPP/{r} w KQkq - 0 1"


# Hand-made: the castling rules where Chess960 differs from standard chess.
SPECIAL = [
    # King already on its destination g1 (g8), the rook on h1 goes to f1.
    "1r4kr/8/8/8/8/8/8/1R4KR w HBhb - 0 1",
    "1r4kr/8/8/8/8/8/8/1R4KR b KQkq - 0 1",
    # Rooks already on their destinations d1 and f1.
    "3rkr2/8/8/8/8/8/8/3RKR2 w DFdf - 0 1",
    "3rkr2/pppppppp/8/8/8/8/PPPPPPPP/3RKR2 w KQkq - 0 1",
    # Rooks next to the king: b1 king between a1 and c1.
    "rkr5/8/8/8/8/8/8/RKR5 w KQkq - 0 1",
    "2r1k1r1/8/8/8/8/8/8/2R1K1R1 w GCgc - 0 1",
    # A castling rook shields the king, or its path, from a queen on the
    # back rank: castling would expose it.
    "7k/8/8/8/8/8/8/qRK5 w B - 0 1",
    "7k/8/8/8/8/8/8/qR1K4 w Q - 0 1",
    "k7/8/8/8/8/8/8/4K1Rq w G - 0 1",
    "Qrk5/8/8/8/8/8/8/7K b b - 0 1",
    "Qr1k4/8/8/8/8/8/8/7K b q - 0 1",
    # X-FEN with inner rooks: B and b name the b-file rooks, K and k the
    # outermost ones; the a-file rooks do not castle.
    "rr1k3r/8/8/8/8/8/8/RR1K3R w KBkb - 0 1",
    "rr1k3r/ppppppp1/8/8/8/8/1PPPPPPP/RR1K3R b KQkq - 0 1",
    # Rooks that can be captured on their squares, losing the right.
    "1rk3r1/8/8/8/8/8/8/1RK3R1 w GBgb - 0 1",
    "1rk3r1/1p4p1/8/8/8/8/1P4P1/1RK3R1 w GBgb - 0 1",
    "b1rk2rb/8/8/8/8/8/8/B1RK2RB w GCgc - 0 1",
    # Castling that gives check, and the king's long way from b1 to g1.
    "5k2/8/8/8/8/8/8/1K5R w H - 0 1",
    "1k5r/8/8/8/8/8/8/1K5R w Hh - 0 1",
    # Attacks on the path and on the destination.
    "1k6/8/8/8/8/5b2/8/1K5R w H - 0 1",
    "1k6/8/8/8/2r5/8/8/1K5R w H - 0 1",
    "r2k3r/8/8/8/8/8/8/R2K3R w KQkq - 0 1",
]


class Oracle:
    def __init__(self):
        self.p = subprocess.Popen([STOCKFISH], stdin=subprocess.PIPE, stdout=subprocess.PIPE, text=True)
        self.send("uci")
        self.wait("uciok")
        self.send("setoption name UCI_Chess960 value true")
        self.send("setoption name Threads value 1")

    def send(self, line):
        self.p.stdin.write(line + "\n")
        self.p.stdin.flush()

    def wait(self, prefix):
        lines = []
        while True:
            line = self.p.stdout.readline()
            if not line:
                raise SystemExit("stockfish ended")
            lines.append(line.rstrip("\n"))
            if line.startswith(prefix):
                return lines

    def perft(self, fen, depth):
        self.send(f"position fen {fen}")
        self.send(f"go perft {depth}")
        return int(self.wait("Nodes searched:")[-1].split(":")[1])

    def play(self, fen, plies):
        """The FEN after stockfish has played plies moves from fen."""
        moves = []
        for _ in range(plies):
            self.send(f"position fen {fen} moves {' '.join(moves)}")
            self.send("go nodes 3000")
            best = self.wait("bestmove")[-1].split()[1]
            if best == "(none)":
                break
            moves.append(best)
        self.send(f"position fen {fen} moves {' '.join(moves)}")
        self.send("d")
        return next(l for l in self.wait("Checkers:") if l.startswith("Fen: "))[5:]


def line(oracle, fen, depth):
    counts = " ".join(f";D{d} {oracle.perft(fen, d)}" for d in range(1, depth + 1))
    return f"{fen} {counts}"


def main():
    oracle = Oracle()
    out = sys.stdout
    out.write("# Chess960 perft counts by Debian's stockfish; made by make-perft-chess960.py.\n")
    out.write("# The 960 start set-ups by number, X-FEN.\n")
    for n in range(960):
        out.write(line(oracle, start_fen(n), 3) + "\n")
    out.write("# Castling rules: king or rook on its destination, rooks next to the king,\n")
    out.write("# a rook shielding the king, inner rooks in X-FEN, rooks captured at home.\n")
    for fen in SPECIAL:
        out.write(line(oracle, fen, 5) + "\n")
    out.write("# Middle games, stockfish playing itself from some set-ups, as it writes them.\n")
    for i, n in enumerate(range(3, 960, 40)):
        fen = oracle.play(start_fen(n), 8 + i % 17)
        out.write(line(oracle, fen, 4) + "\n")
    oracle.send("quit")


main()
