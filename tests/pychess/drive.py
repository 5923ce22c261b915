"""Plays White in PyChess against the engine as a person does, with the hint
pane on: starts the game from the welcome page's "Start Game", waits for a
hint, types a move on the board (PyChess takes moves typed in coordinates
followed by Return), waits for the engine's reply, and so on.

Usage: drive.py LOGDIR SHOTS MOVES ENGINE_NAME
  LOGDIR  PyChess's user data folder, where its log appears
  SHOTS   folder for the screenshots
  MOVES   number of moves to play
Waits on the log with generous bounds; prints what it did, and exits 1 when
the game could not be played to the end (the judge then tells why)."""

import glob
import os
import subprocess
import sys
import time

from pychess.Utils.const import CASTLE_KK, FEN_START
from pychess.Utils.lutils.LBoard import LBoard
from pychess.Utils.lutils.lmove import parseAN, toAN
from pychess.Utils.lutils.lmovegen import genAllMoves

import pychesslog

BOUND = 90  # seconds for any one thing to happen
# White's moves when they are legal, else the first legal move in
# coordinates: a quiet game that still castles.
PREFERRED = ["e2e4", "g1f3", "f1c4", "d2d3", "b1c3", "e1g1", "c1e3", "h2h3", "a2a3", "f1e1"]


def log_path(logdir):
    logs = sorted(glob.glob(os.path.join(logdir, "*.log")))
    return logs[-1] if logs else None


def events(logdir, name):
    path = log_path(logdir)
    return pychesslog.read(path, name) if path else []


def wait(what, test, bound=BOUND):
    deadline = time.time() + bound
    while time.time() < deadline:
        result = test()
        if result:
            return result
        time.sleep(0.2)
    print("drive: no %s within %d s" % (what, bound))
    return None


def xdotool(*args):
    return subprocess.run(["xdotool"] + list(args), capture_output=True, text=True).stdout.strip()


def main_window():
    for window in xdotool("search", "--onlyvisible", "--name", "PyChess").split():
        return window
    return None


def shot(shots, name):
    subprocess.run(["import", "-window", "root", os.path.join(shots, name)])


def position(moves):
    board = LBoard()
    board.applyFen(FEN_START)
    for move in moves:
        board.applyMove(parseAN(board, move))
    return board


def legal_moves(moves):
    board = position(moves)
    legal = []
    for move in genAllMoves(board):
        board.applyMove(move)
        ok = not board.opIsChecked()
        board.popMove()
        if ok:
            legal.append(toAN(board, move, short=True, castleNotation=CASTLE_KK))
    return legal


def main():
    logdir, shots, count, name = sys.argv[1], sys.argv[2], int(sys.argv[3]), sys.argv[4]
    # The welcome page's opponent list is filled once the engines are known.
    if not wait("PyChess window", main_window) or not wait(
            "engine list", lambda: any("Engine finished" in e.text for e in events(logdir, name))):
        return 1
    time.sleep(2)
    window = main_window()
    # "Start Game" on the welcome page, below the colour and opponent choice
    # and the strength slider shown for an engine (as PyChess 1.0 lays it
    # out in its first window of 640 by 768).
    xdotool("mousemove", "--window", window, "208", "340", "click", "1")
    if not wait("game start", lambda: any("generalStart" in e.text for e in events(logdir, name))):
        shot(shots, "no-game.png")
        return 1
    # The side panel's "Hints" tab, below the board, so that the
    # screenshots show the hints.
    time.sleep(1)
    xdotool("mousemove", "--window", main_window(), "53", "502", "click", "1")
    xdotool("mousemove", "1270", "1015")  # no tooltip in the screenshots
    game = []

    def hint():
        """A thinking line from an analyser set up with the game's position."""
        fen = " ".join(position(game).asFen().split()[:4])
        evs = events(logdir, name)
        for task in pychesslog.analysers(evs, name):
            here = False
            for event in (e for e in evs if e.task == task):
                if event.sent and event.text.startswith("setboard "):
                    here = " ".join(event.text.split()[1:5]) == fen
                elif here and not event.sent and pychesslog.THINKING.match(event.text):
                    return True
        return False

    for turn in range(count):
        # A person looks at the hint before moving; none coming is the
        # judge's to report, and the game goes on.
        wait("hint before move %d" % (turn + 1), hint, 30)
        if turn == 1:
            shot(shots, "hint.png")
        legal = legal_moves(game)
        if not legal:
            break
        move = next((m for m in PREFERRED if m in legal), sorted(legal)[0])
        window = main_window()
        xdotool("windowfocus", "--sync", window)
        xdotool("type", "--delay", "60", move)
        xdotool("key", "Return")
        game.append(move)
        print("drive: White %s" % move)

        def reply():
            evs = events(logdir, name)
            for task in pychesslog.players(evs, name):
                moves = pychesslog.accepted_moves(evs, task)
                if len(moves) > turn:
                    return moves[turn]
            return None
        answer = wait("engine's reply to %s" % move, reply)
        if not answer:
            shot(shots, "no-reply.png")
            return 1
        game.append(answer)
        print("drive: Black %s" % answer)
        if not legal_moves(game):
            break
    wait("hint after the last move", hint, 30)
    shot(shots, "game.png")
    print("drive: played %s" % " ".join(game))
    return 0


if __name__ == "__main__":
    sys.exit(main())
