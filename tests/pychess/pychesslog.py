"""Reads PyChess's debug log (--log-debug): the conversation with each engine
process, in order.

A log record is "HH:MM:SS.mmm TASK LEVEL: MESSAGE"; an engine's task is a
tuple of its name and its start time, one task per engine process. PyChess
logs a line it sends to an engine, then the newline as a record of its own
with no text, then an empty line; the lines the engine sends have neither."""

import re

RECORD = re.compile(r"^(\d\d:\d\d:\d\d\.\d\d\d) (.+?) (DEBUG|INFO|WARNING|ERROR|CRITICAL): ?(.*)$")
# The engine's thinking line as PyChess reads it: depth, score, time, nodes, moves.
THINKING = re.compile(r"^\s*\d+[+\-.]?\s+(-?Mat\s*\d+|[+\-\d.]+)\s+[\d.]+\s+[\d.]+\s+\S")


class Event:
    def __init__(self, time, task, level, text, sent):
        self.time, self.task, self.level, self.text, self.sent = time, task, level, text, sent

    def __repr__(self):
        return "%s %s %s %s" % (self.time, self.task, ">" if self.sent else "<", self.text)


def read(path, engine_name):
    """Events of the log; `sent` tells a line PyChess sent to an engine."""
    try:
        with open(path, encoding="utf-8", errors="replace") as handle:
            raw = handle.read().split("\n")
    except OSError:
        return []
    events = []
    prefix = "('%s'," % engine_name
    records = []
    for i, line in enumerate(raw):
        match = RECORD.match(line)
        if match:
            records.append((i, match.groups()))
    skip = set()
    for n, (i, (time, task, level, text)) in enumerate(records):
        if i in skip:
            continue
        # A sent line: its newline is a record of its own with no text,
        # followed by an empty line.
        sent = False
        if task.startswith(prefix) and n + 1 < len(records):
            j, (_, task2, _, text2) = records[n + 1]
            if j == i + 1 and task2 == task and text2 == "" and j + 1 < len(raw) and raw[j + 1] == "":
                sent = True
                skip.add(j)
        events.append(Event(time, task, level, text, sent))
    return events


def engine_tasks(events, engine_name):
    """The engine's processes in the order they started."""
    prefix = "('%s'," % engine_name
    tasks = []
    for event in events:
        if event.task.startswith(prefix) and event.task not in tasks:
            tasks.append(event.task)
    return tasks


def analysers(events, engine_name):
    """Processes that PyChess sent "analyze": the hint (and spy) analysers."""
    return [t for t in engine_tasks(events, engine_name)
            if any(e.task == t and e.sent and e.text == "analyze" for e in events)]


def players(events, engine_name):
    """Processes that play in the game: the engine's processes that were
    never asked to analyse and that PyChess sent a new game to."""
    found = []
    for task in engine_tasks(events, engine_name):
        sent = [e.text for e in events if e.task == task and e.sent]
        if "analyze" not in sent and "new" in sent and ("go" in sent or any(
                re.match(r"^[a-h][1-8][a-h][1-8][qrbn]?$", s) for s in sent)):
            found.append(task)
    return found


def accepted_moves(events, task):
    """Moves the engine process sent that PyChess did not discard."""
    moves = []
    mine = [e for e in events if e.task == task]
    for i, event in enumerate(mine):
        if event.sent or not event.text.startswith("move "):
            continue
        later = mine[i + 1] if i + 1 < len(mine) else None
        if later is not None and "Discarding engine's move" in later.text:
            continue
        moves.append(event.text.split()[1])
    return moves
