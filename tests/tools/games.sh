# Shared by the match scripts: games played side by side, and a match's
# score with its error bars. Source it.

# play_games GAMES JOBS: play_game 1 to GAMES (the caller's function), at
# most JOBS at once. Xvfb is a child too, so the games are waited on by their
# process ids.
play_games() {
    local games=$1 jobs=$2 i p pids=() still
    for i in $(seq "$games"); do
        while [ ${#pids[@]} -ge "$jobs" ]; do
            wait -n "${pids[@]}"
            still=()
            for p in "${pids[@]}"; do kill -0 "$p" 2>/dev/null && still+=("$p"); done
            pids=("${still[@]}")
        done
        play_game "$i" &
        pids+=($!)
    done
    wait "${pids[@]}"
}

# match_score W D L: "POINTS GAMES SCORE LOW HIGH ELO ELO_LOW ELO_HIGH", the
# score as a percentage with its 95% interval from the trinomial standard
# deviation of the game scores, and the Elo differences they give (-inf and
# +inf at the ends); "none" when no game was scored.
match_score() {
    awk -v w="$1" -v d="$2" -v l="$3" 'BEGIN {
        n = w + d + l
        if (n == 0) { print "none"; exit }
        s = (w + d / 2) / n
        var = (w * (1 - s) ^ 2 + d * (0.5 - s) ^ 2 + l * s ^ 2) / n
        se = sqrt(var / n)
        lo = s - 1.96 * se; hi = s + 1.96 * se
        printf "%.1f %d %.1f %.1f %.1f %s %s %s\n", w + d / 2, n, 100 * s, 100 * lo, 100 * hi, elo(s), elo(lo), elo(hi)
    }
    function elo(x) {
        if (x <= 0) return "-inf"
        if (x >= 1) return "+inf"
        return sprintf("%+.0f", -400 * log(1 / x - 1) / log(10))
    }'
}
