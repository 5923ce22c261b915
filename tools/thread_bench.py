#!/usr/bin/env python3
"""Measures the threaded search over UCI: nodes per second and time to a fixed
depth at several thread counts, and the resident memory at several table
sizes.

Each measurement is a fresh engine process (an empty table), so that no
search profits from the one before. The thread counts are run in rounds, in
turn forwards and backwards (1 2 4 8, then 8 4 2 1), so that a change in the
machine's load falls on all of them alike; the report gives medians and
ranges over the rounds.

Usage: thread_bench.py [--engine PATH] [--threads 1,2,4,8] [--rounds N]
                       [--movetime MS] [--depth N] [--hash 16,256,1024]
                       [--only nps|depth|memory]
"""
import argparse
import os
import statistics
import subprocess
import sys
import time

# Middle-game positions of the engine's benchmark.
POSITIONS = [
    "r2q1rk1/ppp2ppp/2n1bn2/3pp3/1bPP4/2N1PN2/PP2BPPP/R1BQ1RK1 w - - 0 8",
    "r1bq1rk1/pp2bppp/2n1pn2/2pp4/3P4/2PBPN2/PP1N1PPP/R1BQ1RK1 w - - 0 8",
    "r4rk1/1pp1qppp/p1np1n2/2b1p1B1/2B1P1b1/P1NP1N2/1PP1QPPP/R4RK1 w - - 0 10",
    "r1b2rk1/2q1bppp/p2p1n2/np2p3/3PP3/5N1P/PPBN1PP1/R1BQR1K1 w - - 0 13",
]


class Engine:
    def __init__(self, path):
        self.proc = subprocess.Popen([path], stdin=subprocess.PIPE, stdout=subprocess.PIPE,
                                     stderr=subprocess.DEVNULL, text=True, bufsize=1)
        self.send("uci")
        self.wait_for("uciok")

    def send(self, line):
        self.proc.stdin.write(line + "\n")
        self.proc.stdin.flush()

    def wait_for(self, prefix, timeout=600):
        """Returns the lines up to and with the first that starts with prefix."""
        lines = []
        deadline = time.monotonic() + timeout
        while time.monotonic() < deadline:
            line = self.proc.stdout.readline()
            if not line:
                raise RuntimeError("the engine ended before '%s'" % prefix)
            line = line.rstrip("\n")
            lines.append(line)
            if line.startswith(prefix):
                return lines
        raise RuntimeError("no '%s' within %d s" % (prefix, timeout))

    def ready(self):
        self.send("isready")
        self.wait_for("readyok")

    def search(self, fen, go):
        self.send("position fen " + fen)
        self.ready()
        start = time.monotonic()
        lines = self.wait_for_go(go)
        wall = time.monotonic() - start
        return lines, wall

    def wait_for_go(self, go):
        self.send(go)
        return self.wait_for("bestmove")

    def status(self):
        fields = {}
        with open("/proc/%d/status" % self.proc.pid) as f:
            for line in f:
                key, _, value = line.partition(":")
                if key in ("VmRSS", "VmHWM"):
                    fields[key] = int(value.split()[0]) // 1024  # MB
        return fields

    def close(self):
        self.send("quit")
        self.proc.wait(timeout=30)


def last_info(lines):
    """The numbers of the last info line with nodes and time."""
    for line in reversed(lines):
        words = line.split()
        if words[:1] == ["info"] and "nodes" in words and "time" in words:
            info = {}
            for key in ("depth", "nodes", "time", "nps"):
                if key in words:
                    info[key] = int(words[words.index(key) + 1])
            return info
    raise RuntimeError("no info line with nodes and time")


def depth_line(lines, depth):
    for line in lines:
        words = line.split()
        if words[:3] == ["info", "depth", str(depth)] and "time" in words:
            return int(words[words.index("time") + 1]), int(words[words.index("nodes") + 1])
    raise RuntimeError("no info line of depth %d" % depth)


def one_search(args, threads, fen, go, hash_mb=None):
    engine = Engine(args.engine)
    engine.send("setoption name Threads value %d" % threads)
    if hash_mb is not None:
        engine.send("setoption name Hash value %d" % hash_mb)
    engine.ready()
    lines, wall = engine.search(fen, go)
    engine.close()
    return lines, wall


def rounds_order(threads, rounds):
    for r in range(rounds):
        yield r, (threads if r % 2 == 0 else list(reversed(threads)))


def spread(values, fmt):
    return "%s (%s .. %s)" % (fmt % statistics.median(values), fmt % min(values), fmt % max(values))


def measure_nps(args):
    print("# nodes per second, go movetime %d, %d positions, %d rounds" % (args.movetime, len(POSITIONS), args.rounds))
    # per thread count: the nps of each round (all positions' nodes over their time)
    per_round = {t: [] for t in args.threads}
    for r, order in rounds_order(args.threads, args.rounds):
        for t in order:
            nodes = ms = 0
            for fen in POSITIONS:
                lines, _ = one_search(args, t, fen, "go movetime %d" % args.movetime)
                info = last_info(lines)
                nodes += info["nodes"]
                ms += info["time"]
            per_round[t].append(nodes * 1000.0 / ms)
            print("round %d threads %d: %.0f nps" % (r + 1, t, per_round[t][-1]), flush=True)
    base = statistics.median(per_round[args.threads[0]])
    print("threads | nps median (range) | ratio to %d thread(s)" % args.threads[0])
    for t in args.threads:
        print("%d | %s | %.2f" % (t, spread(per_round[t], "%.0f"), statistics.median(per_round[t]) / base))
    # The ratio within each round, where the load was alike for both.
    for t in args.threads[1:]:
        ratios = [a / b for a, b in zip(per_round[t], per_round[args.threads[0]])]
        print("%d/%d ratio per round: %s" % (t, args.threads[0], spread(ratios, "%.2f")))


def measure_depth(args):
    print("# time to depth %d, %d positions, %d rounds" % (args.depth, len(POSITIONS), args.rounds))
    per_pos = {(t, p): [] for t in args.threads for p in range(len(POSITIONS))}
    totals = {t: [] for t in args.threads}
    for r, order in rounds_order(args.threads, args.rounds):
        for t in order:
            total = 0
            for p, fen in enumerate(POSITIONS):
                lines, wall = one_search(args, t, fen, "go depth %d" % args.depth)
                ms, nodes = depth_line(lines, args.depth)
                per_pos[(t, p)].append(ms)
                total += ms
            totals[t].append(total)
            print("round %d threads %d: %d ms for the %d positions" % (r + 1, t, total, len(POSITIONS)), flush=True)
    print("threads | " + " | ".join("pos %d ms" % (p + 1) for p in range(len(POSITIONS))) + " | sum ms | speed-up")
    base = statistics.median(totals[args.threads[0]])
    for t in args.threads:
        cells = [spread(per_pos[(t, p)], "%.0f") for p in range(len(POSITIONS))]
        print("%d | %s | %s | %.2f" % (t, " | ".join(cells), spread(totals[t], "%.0f"), base / statistics.median(totals[t])))


def measure_memory(args):
    print("# resident memory (MB), one thread, a go movetime %d search after each setting" % args.movetime)
    fen = POSITIONS[0]
    print("fresh process per size:")
    for mb in args.hash:
        engine = Engine(args.engine)
        engine.send("setoption name Hash value %d" % mb)
        engine.ready()
        engine.search(fen, "go movetime %d" % args.movetime)
        s = engine.status()
        print("Hash %d: VmRSS %d VmHWM %d" % (mb, s["VmRSS"], s["VmHWM"]), flush=True)
        engine.close()
    print("one process, in turn:")
    engine = Engine(args.engine)
    engine.ready()
    s = engine.status()
    print("at start (default Hash, no search): VmRSS %d VmHWM %d" % (s["VmRSS"], s["VmHWM"]))
    for mb in list(args.hash) + [args.hash[0]]:
        engine.send("setoption name Hash value %d" % mb)
        engine.ready()
        s = engine.status()
        print("Hash %d set: VmRSS %d VmHWM %d" % (mb, s["VmRSS"], s["VmHWM"]), end="; ")
        engine.search(fen, "go movetime %d" % args.movetime)
        s = engine.status()
        print("after the search: VmRSS %d VmHWM %d" % (s["VmRSS"], s["VmHWM"]), flush=True)
    engine.close()


def main():
    here = os.path.dirname(os.path.abspath(__file__))
    parser = argparse.ArgumentParser(description=__doc__.split("\n")[0])
    parser.add_argument("--engine", default=os.path.join(here, "..", "build", "quorvane"))
    parser.add_argument("--threads", default="1,2,4,8")
    parser.add_argument("--rounds", type=int, default=3)
    parser.add_argument("--movetime", type=int, default=5000)
    parser.add_argument("--depth", type=int, default=13)
    parser.add_argument("--hash", default="16,256,1024")
    parser.add_argument("--only", choices=["nps", "depth", "memory"])
    args = parser.parse_args()
    args.threads = [int(t) for t in args.threads.split(",")]
    args.hash = [int(h) for h in args.hash.split(",")]
    with open("/proc/loadavg") as f:
        print("# load average at the start: " + " ".join(f.read().split()[:3]))
    if args.only in (None, "nps"):
        measure_nps(args)
    if args.only in (None, "depth"):
        measure_depth(args)
    if args.only in (None, "memory"):
        measure_memory(args)
    with open("/proc/loadavg") as f:
        print("# load average at the end: " + " ".join(f.read().split()[:3]))


if __name__ == "__main__":
    sys.exit(main())
