#!/usr/bin/env bash
# Same-run alternated pairs of "quorvane-bench DEPTH" for two builds: the
# median nodes per second of each and the ratio of the medians (and of each
# pair), so that a change in the machine's load falls on both alike.
# The node counts of all runs are printed once each; they must agree.
#
# Usage: bench_pairs.sh OLD_BENCH NEW_BENCH [PAIRS] [DEPTH]
set -u
old=$1 new=$2 pairs=${3:-9} depth=${4:-8}
for b in "$old" "$new"; do
    [ -x "$b" ] || { echo "bench_pairs: $b is not a program" >&2; exit 2; }
done
echo "load average: $(cut -d' ' -f1-3 /proc/loadavg)"
results=$(for i in $(seq "$pairs"); do
    # Which of the two goes first alternates too.
    if [ $((i % 2)) -eq 1 ]; then order="old new"; else order="new old"; fi
    for which in $order; do
        [ "$which" = old ] && b=$old || b=$new
        line=$("$b" "$depth" 2>&1 | grep '^bench:')
        echo "$i $which $line"
    done
done)
echo "$results"
echo "node counts: $(awk '{print $2 ": " $4}' <<<"$results" | sort -u | paste -sd ',' | sed 's/,/, /g')"
awk '{ nps[$2, $1] = $6; if ($1 > n) n = $1 }
    function median(a, k,   i, j, t) { for (i = 2; i <= k; i++) for (j = i; j > 1 && a[j - 1] > a[j]; j--) { t = a[j]; a[j] = a[j - 1]; a[j - 1] = t }
        return k % 2 ? a[(k + 1) / 2] : (a[k / 2] + a[k / 2 + 1]) / 2 }
    END {
        for (i = 1; i <= n; i++) { o[i] = nps["old", i]; w[i] = nps["new", i]; r[i] = nps["new", i] / nps["old", i] }
        mo = median(o, n); mn = median(w, n); mr = median(r, n)
        printf "old: median %.0f nps (%.0f .. %.0f)\n", mo, o[1], o[n]
        printf "new: median %.0f nps (%.0f .. %.0f)\n", mn, w[1], w[n]
        printf "new/old: %.4f of the medians; per pair median %.4f (%.4f .. %.4f)\n", mn / mo, mr, r[1], r[n]
    }' <<<"$results"
echo "load average: $(cut -d' ' -f1-3 /proc/loadavg)"
