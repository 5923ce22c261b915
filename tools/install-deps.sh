#!/usr/bin/env bash
# Installs, on Debian, the packages that every build and every test need;
# only those missing, so that on a machine that has them all it changes
# nothing and takes a moment. Run as root, or through sudo otherwise.
#
# Usage: tools/install-deps.sh          install what is missing
#        tools/install-deps.sh --list   print what is missing, one a line;
#                                       exit status 1 when something is
set -euo pipefail

packages=(
    # The 64-bit build and its tests; python3 and git for the test scripts.
    cmake make g++ googletest git python3
    # The 32-bit build: g++'s multilib for the test runner, clang and llvm's
    # archiver for the engine's link-time optimisation; clang's runtime for
    # libFuzzer and the sanitizers.
    g++-multilib clang llvm libclang-rt-dev
    # The endgame tables' probing library, for both word sizes.
    libfathom-dev libfathom-dev:i386
    # Windows builds (MinGW-w64) and wine to run them; 32-bit programs need
    # wine32 of the i386 architecture.
    g++-mingw-w64-x86-64-posix g++-mingw-w64-i686-posix wine wine64 wine32:i386
    # The ARM build (clang with the arm64 C++ library and binutils) and
    # qemu-user to run it.
    libstdc++-12-dev-arm64-cross binutils-aarch64-linux-gnu qemu-user
    # The Debian package and the Windows zips.
    debhelper lintian zip unzip
    # Games: the opponents, xboard on a virtual display, polyglot for UCI;
    # stockfish is also the independent judge of moves and tables.
    fairymax phalanx gnuchess stockfish xboard xvfb polyglot
    # The interfaces used as a person uses them: clicks and keys, screenshots.
    pychess chessx scid gnome-chess xdotool imagemagick
    # The engine in a web page: emscripten, and chromium and Firefox to load
    # the page (its npm packages come with node's own npm: Debian's npm
    # conflicts with the node of the machines, so it is not in this list).
    emscripten chromium firefox-esr
)

native=$(dpkg --print-architecture)

# A package without an architecture counts only in the machine's own one
# (or as "all"): libfathom-dev:i386 alone is not libfathom-dev.
installed() {
    local name=$1 want
    case $name in
    *:*) want="install ok installed ${name#*:}" ;;
    *) want="install ok installed ($native|all)" ;;
    esac
    # Read whole before the match: grep -q leaving early would break the
    # pipe of a query that lists more than one architecture.
    local status
    status=$(dpkg-query -W -f='${Status} ${Architecture}\n' "$name" 2>/dev/null) || return 1
    grep -qE "^$want\$" <<<"$status"
}

missing=()
for pkg in "${packages[@]}"; do
    installed "$pkg" || missing+=("$pkg")
done

if [ "${1:-}" = --list ]; then
    [ ${#missing[@]} -eq 0 ] || printf '%s\n' "${missing[@]}"
    [ ${#missing[@]} -eq 0 ]
    exit
fi
[ ${#missing[@]} -eq 0 ] && exit 0

if [ "$(id -u)" -eq 0 ]; then
    as_root=(env)
elif command -v sudo >/dev/null; then
    as_root=(sudo env)
else
    echo "install-deps: not root and no sudo; as root, run: apt-get install ${missing[*]}" >&2
    exit 1
fi
echo "install-deps: installing ${missing[*]}"
if printf '%s\n' "${missing[@]}" | grep -q ':i386$' &&
    ! dpkg --print-foreign-architectures | grep -qx i386; then
    "${as_root[@]}" dpkg --add-architecture i386
fi
"${as_root[@]}" DEBIAN_FRONTEND=noninteractive apt-get update -qq >/dev/null
"${as_root[@]}" DEBIAN_FRONTEND=noninteractive apt-get install -y -qq "${missing[@]}" >/dev/null
