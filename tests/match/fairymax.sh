#!/usr/bin/env bash
# The match opponent: Debian's fairymax behind a line filter.
# - "computer" and "name": fairymax answers a command it does not know with a
#   segmentation fault about every other time, and xboard sends "computer" at
#   the start of every engine-engine game.
# - "hard": only our engine is ever to ponder, so the games with pondering
#   show its pondering and not the opponent's.
# xboard leaves its pipes to the other engine open across the start of this
# one; closed here, so that the other engine's exit reaches xboard as such
# and is not hidden behind the filter holding its pipes.
for fd in /proc/$$/fd/*; do
    fd=${fd##*/}
    [ "$fd" -gt 2 ] 2>/dev/null && eval "exec $fd>&-"
done
# The filter runs in a process substitution so that fairymax itself is the
# process xboard started, and xboard's signals and its "quit" reach it.
exec "${FAIRYMAX:-/usr/games/fairymax}" "$@" \
    < <(exec grep --line-buffered -v -E '^(computer|name|hard)([[:space:]]|$)')
