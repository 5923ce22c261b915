#!/usr/bin/env bash
# make install and make uninstall into temporary DESTDIR folders: exactly the
# engine, its man page and its xboard plug-in entry, in the places Debian
# gives its engines, an entry in the format of those already there, and an
# uninstall that removes those three files and nothing else.
# Usage: check.sh [ENGINE_BIN] (default build/quorvane, which make builds)
set -u
cd "$(dirname "$0")/../.."
engine_bin=${1:-build/quorvane}
. tests/tools/failures.sh

install_into() { # DESTDIR PREFIX
    make -s --no-print-directory -o build install DESTDIR="$1" PREFIX="$2" ENGINE_BIN="$engine_bin" \
        >"$work/make.log" 2>&1 || { fail "make install PREFIX=$2 failed: $(tail -n 3 "$work/make.log")"; return 1; }
}

for prefix in /usr /usr/local /opt/games; do
    dest=$work/dest${prefix//\//-}
    [ -x "$engine_bin" ] || { fail "no engine at $engine_bin"; break; }
    install_into "$dest" "$prefix" || continue
    expected=$(printf '%s\n' "$prefix/games/quorvane" "$prefix/share/games/plugins/xboard/quorvane.eng" \
        "$prefix/share/man/man6/quorvane.6" | sort)
    actual=$(cd "$dest" && find . -type f | sed 's|^\.||' | sort)
    [ "$actual" = "$expected" ] || fail "PREFIX=$prefix installed: $actual"

    bin=$dest$prefix/games/quorvane
    [ -x "$bin" ] || fail "PREFIX=$prefix: the engine is not executable"
    cmp -s "$bin" "$engine_bin" || fail "PREFIX=$prefix: the installed engine differs from $engine_bin"
    out=$(cd "$work" && printf 'xboard\nquit\n' | timeout 20 "$bin" 2>&1)
    grep -q 'feature .*myname="Quorvane' <<<"$out" || fail "PREFIX=$prefix: the installed engine does not answer xboard: $out"

    # The plug-in entry: xboard's format line, the command that starts the
    # engine (its installed path, without DESTDIR), the variants it plays.
    eng=$dest$prefix/share/games/plugins/xboard/quorvane.eng
    [ "$(sed -n 2p "$eng")" = "$prefix/games/quorvane" ] && [ "$(sed -n 3p "$eng")" = chess ] &&
        [ "$(head -n 1 "$eng")" = "$(head -n 1 doc/quorvane.eng.in)" ] && [ "$(wc -l <"$eng")" -eq 3 ] ||
        fail "PREFIX=$prefix: plug-in entry reads: $(cat "$eng")"
    # Entries installed by Debian's engines, where there are any, have the
    # same shape: three lines, the same first line, a variant list with chess.
    for other in /usr/share/games/plugins/xboard/*.eng; do
        [ -f "$other" ] || continue
        [ "$(wc -l <"$other")" -eq "$(wc -l <"$eng")" ] || fail "$other has another number of lines than our entry"
        [ "$(head -n 1 "$other")" = "$(head -n 1 "$eng")" ] || fail "$other has another first line than our entry"
    done
    for f in "$bin" "$eng" "$dest$prefix/share/man/man6/quorvane.6"; do
        [ "$(stat -c %a "$f")" = "$([ "$f" = "$bin" ] && echo 755 || echo 644)" ] || fail "mode $(stat -c %a "$f") of $f"
    done

    # uninstall removes exactly what install put there.
    keep=$dest$prefix/share/games/plugins/xboard/fairymax.eng
    sed 's|@ENGINE@|fairymax|' doc/quorvane.eng.in >"$keep"
    touch "$dest$prefix/games/fairymax"
    make -s --no-print-directory uninstall DESTDIR="$dest" PREFIX="$prefix" >"$work/make.log" 2>&1 ||
        fail "make uninstall PREFIX=$prefix failed"
    left=$(cd "$dest" && find . -type f | sed 's|^\.||' | sort)
    [ "$left" = "$(printf '%s\n' "$prefix/games/fairymax" "$prefix/share/games/plugins/xboard/fairymax.eng" | sort)" ] ||
        fail "PREFIX=$prefix: after uninstall: $left"
done

# The man page: it formats without warnings and names the option, the book
# file and every command the interpreter knows.
man=doc/quorvane.6
if command -v groff >/dev/null; then
    warnings=$(groff -man -Tutf8 -ww -z "$man" 2>&1)
    [ -z "$warnings" ] || fail "groff warnings: $warnings"
fi
text=$(sed 's/\\-/-/g; s/\\(dq/"/g' "$man")
for word in -sd quorbook.pgn xboard -fcp -fd; do
    grep -qF -- "$word" <<<"$text" || fail "the man page does not mention $word"
done
# The terms of the man page's tagged paragraphs: the line after each .TP.
terms=$(awk 'prev == ".TP" { print } { prev = $0 }' "$man" | sed -E 's/^\.[A-Z]+ //; s/[",]//g' | tr ' ' '\n')
keywords=$(grep -oE '\{"[^"]+", [0-9]+, cmd[A-Za-z]+(, [A-Z_]+)?\}' driver/commands.cpp | cut -d'"' -f2)
[ "$(wc -w <<<"$keywords")" -ge 30 ] || fail "found only $(wc -w <<<"$keywords") keywords in driver/commands.cpp"
for k in $keywords; do
    grep -qxF -- "$k" <<<"$terms" || fail "the man page does not list the command $k"
done

finish "install: the three files for PREFIX /usr, /usr/local and /opt/games; uninstall leaves only other files"
