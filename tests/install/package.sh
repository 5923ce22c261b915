#!/usr/bin/env bash
# The packages made by make deb and make dist. The Debian package holds the
# files of "make install PREFIX=/usr" (the man page compressed, as Debian
# does) and Debian's own copyright and changelog, lintian finds no error in
# it, and once installed on the machine its engine answers. Each Windows zip
# holds the engine of its word size, the README, the licence and a book the
# engine reads from its working folder. All are named with the version that
# the engine's greeting shows.
# Usage: package.sh (after make deb dist)
set -u
export LC_ALL=C
cd "$(dirname "$0")/../.."
root=$(pwd)
. tests/tools/failures.sh

version=$(head -n 1 debian/changelog | awk '{ print $2 }' | tr -d '()')
greeting=$(printf 'quit\n' | build/quorvane | sed -n 2p)
[ -n "$version" ] && [ "$greeting" = "Quorvane $version KX" ] ||
    fail "the packages' version '$version' is not the greeting's: $greeting"

deb=build-deb/quorvane_${version}_$(dpkg --print-architecture).deb
if [ ! -f "$deb" ]; then
    fail "no package $deb"
else
    make -s --no-print-directory -o build install PREFIX=/usr DESTDIR="$work/make" >/dev/null 2>&1 ||
        fail "make install failed"
    dpkg-deb -x "$deb" "$work/deb"
    gunzip "$work/deb/usr/share/man/man6/quorvane.6.gz" 2>/dev/null
    listing() { (cd "$1" && find . -type f | sed 's|^\.||' | grep -v '^/usr/share/doc/quorvane/' | sort); }
    [ "$(listing "$work/deb")" = "$(listing "$work/make")" ] ||
        fail "the package's files differ from make install's: $(diff <(listing "$work/deb") <(listing "$work/make"))"
    for f in usr/share/man/man6/quorvane.6 usr/share/games/plugins/xboard/quorvane.eng; do
        cmp -s "$work/deb/$f" "$work/make/$f" || fail "/$f differs from make install's"
    done
    [ "$(cd "$work/deb/usr/share/doc/quorvane" 2>/dev/null && ls)" = "$(printf 'changelog.gz\ncopyright')" ] ||
        fail "the package's documentation: $(ls "$work/deb/usr/share/doc/quorvane" 2>&1)"
    [ "$(stat -c %a "$work/deb/usr/games/quorvane")" = 755 ] || fail "the packaged engine is not executable"

    if command -v lintian >/dev/null; then
        lintian "${deb%.deb}.changes" >"$work/lintian" 2>&1
        ! grep -q '^E:' "$work/lintian" || fail "lintian: $(grep '^E:' "$work/lintian")"
        grep -v 'running with root privileges' "$work/lintian" | sed 's/^/lintian: /'
    fi

    # Installed on the machine, where CI may install it; taken off again
    # unless it was there before.
    if [ "$(id -u)" -eq 0 ]; then
        before=$(dpkg-query -W -f '${Status}' quorvane 2>/dev/null)
        apt-get install -y -qq -o DPkg::Lock::Timeout=300 "./$deb" >"$work/apt" 2>&1 ||
            fail "the package does not install: $(tail -n 5 "$work/apt")"
        out=$(cd "$work" && printf 'xboard\nquit\n' | timeout 20 /usr/games/quorvane 2>&1)
        grep -qxF "feature setboard=1 myname=\"Quorvane $version KX\" colors=0 analyze=1 variants=\"normal,fischerandom\" done=1" <<<"$out" ||
            fail "the installed engine does not answer xboard: $out"
        [ "$(sed -n 2p /usr/share/games/plugins/xboard/quorvane.eng)" = /usr/games/quorvane ] ||
            fail "the installed plug-in entry does not start /usr/games/quorvane"
        echo "installed: /usr/games/quorvane answers xboard"
        [ "$before" = "install ok installed" ] ||
            apt-get remove -y -qq -o DPkg::Lock::Timeout=300 quorvane >/dev/null 2>&1 || fail "the package does not remove"
    fi
fi

for bits in 64 32; do
    zip=build-dist/quorvane-$version-win$bits.zip
    [ -f "$zip" ] || { fail "no $zip"; continue; }
    files=$(unzip -Z1 "$zip" | grep -v '/$' | sort)
    [ "$files" = "$(printf "quorvane-$version/%s\n" COPYING.txt README.txt quorbook.pgn quorvane.exe | sort)" ] ||
        fail "$zip holds: $files"
    unzip -q "$zip" -d "$work/win$bits"
    folder=$work/win$bits/quorvane-$version
    # The PE header's machine: x86-64 or i386.
    offset=$(od -An -tu4 -j60 -N4 "$folder/quorvane.exe" | tr -d ' ')
    machine=$(od -An -tx2 -j$((offset + 4)) -N2 "$folder/quorvane.exe" | tr -d ' ')
    [ "$machine" = "$([ $bits = 64 ] && echo 8664 || echo 014c)" ] || fail "$zip: the engine's machine is $machine"
    cmp -s "$folder/quorvane.exe" "build-win$bits/quorvane.exe" || fail "$zip: not the engine of build-win$bits"
    cmp -s <(tr -d '\r' <"$folder/COPYING.txt") COPYING || fail "$zip: COPYING.txt is not the licence"
    cmp -s <(tr -d '\r' <"$folder/README.txt") README.md || fail "$zip: README.txt is not the README"
    games=$(grep -c '^\[Result ' "$folder/quorbook.pgn")
    [ "$(grep -cE '^\[(White|Black) "Quorvane' "$folder/quorbook.pgn")" -eq "$games" ] && [ "$games" -ge 8 ] ||
        fail "$zip: quorbook.pgn should hold the engine's own games, one side each"
    # Started in the unpacked folder, as an interface starts it with that
    # folder as its working folder, the engine plays its first move from
    # the book there: no thinking line before it.
    if command -v wine >/dev/null; then
        export WINEPREFIX=$root/build-dist/wine WINEDEBUG=-all
        [ -f "$WINEPREFIX/system.reg" ] || wineboot -i >/dev/null 2>&1
        out=$(cd "$folder" && printf 'post\ngo\n' | timeout 60 wine quorvane.exe 2>&1 | tr -d '\r')
        first=$(sed -n '/^move /{p;q}' <<<"$out")
        [ -n "$first" ] && ! sed '/^move /q' <<<"$out" | grep -qE '^ *[0-9]+ ' ||
            fail "$zip: the engine did not play from its book in its folder: $out"
        echo "win$bits: from the zip's folder the engine plays $first from its book"
    fi
done

finish "package: the .deb holds what make install puts in /usr, installs and runs; the zips hold engine, README, licence and book"
