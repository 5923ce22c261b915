"""Judges a game played in PyChess against the engine with the hint pane on,
from PyChess's debug log.

Usage: judge.py LOG MOVES ENGINE_NAME
  LOG    PyChess's log (--log-debug)
  MOVES  the number of moves the engine was to play
Prints "summary: ..." and one "problem: ..." line per fault; exit status 0
when there is none.

Faults: a move of the engine that PyChess discarded (an analyser must never
move); an error the engine reported in a way that PyChess shows in an error
box ("tellusererror", but for the empty board that PyChess parks its
analysers with, whose errors it hides); a line PyChess sent that the engine
called illegal; an engine move PyChess could not read or found illegal; no
hint analyser, or a position it was given to analyse without a thinking
line (where the log tells the analysers apart); fewer moves of the engine in
the game than it was to play; a Python error in PyChess."""

import sys

import pychesslog

EMPTY_BOARD = "8/8/8/8/8/8/8/8"


def main():
    path, wanted, name = sys.argv[1], int(sys.argv[2]), sys.argv[3]
    events = pychesslog.read(path, name)
    problems = []
    if not events:
        print("summary: no log")
        print("problem: PyChess wrote no log at %s" % path)
        return 1

    def first(what, matching):
        found = [e for e in events if matching(e)]
        if found:
            problems.append("%s %d time(s), first at %s: %s" % (what, len(found), found[0].time, found[0].text))

    first("PyChess discarded an engine's move", lambda e: "Discarding engine's move" in e.text)
    first("the engine reported an error that PyChess shows in a box",
          lambda e: not e.sent and e.text.startswith("tellusererror") and EMPTY_BOARD not in e.text)
    first("the engine called a line illegal", lambda e: "__parseLine: illegal move" in e.text)
    first("PyChess could not take the engine's move",
          lambda e: "can't validate engine move" in e.text or "ParsingError engine move" in e.text)
    first("the engine refused a command", lambda e: not e.sent and e.task.startswith("('%s'," % name)
          and (e.text.startswith("Error") or e.text.startswith("UNKNOWN COMMAND")))
    # PyChess logs its standard error as errors, with prints among them:
    # only a Python exception counts.
    first("PyChess had an error", lambda e: e.text.startswith("Traceback"))
    first("an engine failed", lambda e: "failed discovery" in e.text or "Engine failed" in e.text)

    # Each position an analyser was set up with ("setboard" of a real board,
    # then "analyze") must get a thinking line in one of its analyses.
    analysers = pychesslog.analysers(events, name)
    positions = {}
    order = []
    # PyChess names a process by its start time in milliseconds: the hint
    # and spy analysers, started together, may share a name, and then their
    # lines cannot be told apart.
    shared = [t for t in analysers if sum(1 for e in events if e.task == t and e.sent and e.text == "xboard") > 1]
    for task in analysers:
        if task in shared:
            continue
        fen, analysing = None, False
        for event in (e for e in events if e.task == task):
            if event.sent:
                if event.text.startswith("setboard "):
                    fen = event.text[len("setboard "):]
                    analysing = False
                elif event.text == "analyze" and fen and EMPTY_BOARD not in fen:
                    analysing = True
                    if (task, fen) not in positions:
                        positions[(task, fen)] = 0
                        order.append((task, fen))
                elif event.text in ("exit", "force", "new", "quit"):
                    analysing = False
            elif analysing and pychesslog.THINKING.match(event.text):
                positions[(task, fen)] += 1
    if not analysers:
        problems.append("no analyser was started for the hints")
    silent = [fen for task, fen in order if positions[(task, fen)] == 0]
    if silent:
        problems.append("%d of %d positions got no thinking line from the hint analyser, the first %s"
                        % (len(silent), len(order), silent[0]))

    players = pychesslog.players(events, name)
    moves = [m for task in players for m in pychesslog.accepted_moves(events, task)]
    if not players:
        problems.append("the engine never played in the game")
    elif len(moves) < wanted:
        problems.append("the engine played %d of its %d moves" % (len(moves), wanted))

    lines = sum(positions.values())
    print("summary: %d engine process(es), %d analysing; %d positions analysed with %d thinking lines%s; "
          "the engine's moves: %s" % (len(pychesslog.engine_tasks(events, name)), len(analysers), len(order),
                                      lines, " (two analysers logged under one name, not judged by position)"
                                      if shared else "", " ".join(moves) or "none"))
    for problem in problems:
        print("problem: %s" % problem)
    return 1 if problems else 0


if __name__ == "__main__":
    sys.exit(main())
