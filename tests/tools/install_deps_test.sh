#!/usr/bin/env bash
# tools/install-deps.sh against stand-ins for dpkg, dpkg-query, apt-get, sudo
# and id on a PATH of their own, so that it meets a machine without the
# packages, one with all of them and the cases between, and nothing is
# installed for real. The stand-ins log every call.
# Usage: install_deps_test.sh [ignored arguments of the script tests]
set -u
cd "$(dirname "$0")/../.."
. tests/tools/failures.sh
script=$PWD/tools/install-deps.sh

bin=$work/bin
mkdir -p "$bin"
for tool in grep env cat; do ln -s "$(command -v "$tool")" "$bin/$tool"; done
# The installed packages are lines "NAME ARCH" in $work/installed.
cat >"$bin/dpkg-query" <<'EOF'
#!/bin/bash
name=${!#}
found=1
while read -r n a; do
    if [ "$name" = "$n" ] || [ "$name" = "$n:$a" ]; then
        echo "install ok installed $a"
        found=0
    fi
done <"$STATE/installed"
exit $found
EOF
cat >"$bin/dpkg" <<'EOF'
#!/bin/bash
case $1 in
--print-architecture) echo amd64 ;;
--print-foreign-architectures) cat "$STATE/foreign" ;;
*) echo "dpkg $*" >>"$STATE/log" ;;
esac
EOF
cat >"$bin/apt-get" <<'EOF'
#!/bin/bash
echo "apt-get $* [${DEBIAN_FRONTEND:-}]" >>"$STATE/log"
EOF
cat >"$bin/id" <<'EOF'
#!/bin/bash
echo "$FAKE_UID"
EOF
cat >"$bin/sudo" <<'EOF'
#!/bin/bash
echo "sudo" >>"$STATE/log"
exec "$@"
EOF
chmod +x "$bin"/*
export STATE=$work

# run UID [ARGS]: the script as that user, its output in $out, status in $status.
run() {
    local uid=$1
    shift
    : >"$work/log"
    out=$(FAKE_UID=$uid PATH=$bin /bin/bash "$script" "$@" 2>&1)
    status=$?
    log=$(cat "$work/log")
}

# A machine without any: the whole list, status 1, nothing installed.
: >"$work/installed"
: >"$work/foreign"
run 0 --list
[ "$status" -eq 1 ] || fail "--list with nothing installed: status $status"
[ -z "$log" ] || fail "--list installed something: $log"
all=$out
for pkg in cmake make g++ googletest g++-multilib clang libfathom-dev libfathom-dev:i386 wine32:i386 \
    qemu-user stockfish fairymax phalanx gnuchess xboard xvfb polyglot pychess chessx scid gnome-chess \
    emscripten chromium firefox-esr; do
    grep -qxF "$pkg" <<<"$all" || fail "the list lacks $pkg"
done
# Debian's npm conflicts with the machines' node; npm comes with node.
grep -qx 'npm\|nodejs' <<<"$all" && fail "the list holds npm or nodejs"

# A machine with all of them: nothing to say, nothing to do.
while read -r pkg; do
    case $pkg in
    *:*) echo "${pkg%%:*} ${pkg#*:}" ;;
    *) echo "$pkg amd64" ;;
    esac
done <<<"$all" >"$work/installed"
run 0 --list
[ "$status" -eq 0 ] && [ -z "$out" ] || fail "--list with all installed: status $status, '$out'"
run 1000
[ "$status" -eq 0 ] && [ -z "$out" ] && [ -z "$log" ] ||
    fail "install with all installed: status $status, '$out', calls: $log"

# The i386 library alone is not the machine's own.
grep -v '^libfathom-dev amd64$' "$work/installed" >"$work/some"
cp "$work/some" "$work/installed"
run 0 --list
[ "$status" -eq 1 ] && [ "$out" = libfathom-dev ] || fail "only libfathom-dev:i386 there: '$out'"

# Two missing, as root, the i386 architecture not yet added: it is added,
# the lists updated, exactly the two installed, without questions.
grep -v '^cmake \|^wine32 ' "$work/installed" >"$work/some"
cp "$work/some" "$work/installed"
echo libfathom-dev amd64 >>"$work/installed"
run 0
expected="dpkg --add-architecture i386
apt-get update -qq [noninteractive]
apt-get install -y -qq cmake wine32:i386 [noninteractive]"
[ "$status" -eq 0 ] && [ "$log" = "$expected" ] || fail "root install: status $status, calls: $log"
grep -q 'cmake wine32:i386' <<<"$out" || fail "the install does not say what it installs: '$out'"

# i386 already there; not root: everything through sudo.
echo i386 >"$work/foreign"
run 1000
expected="sudo
apt-get update -qq [noninteractive]
sudo
apt-get install -y -qq cmake wine32:i386 [noninteractive]"
[ "$status" -eq 0 ] && [ "$log" = "$expected" ] || fail "install through sudo: status $status, calls: $log"

# Not root and no sudo: it says what to run as root and installs nothing.
rm "$bin/sudo"
run 1000
[ "$status" -eq 1 ] && [ -z "$log" ] && grep -q 'apt-get install cmake wine32:i386' <<<"$out" ||
    fail "no sudo: status $status, '$out', calls: $log"

finish "install-deps: every case as expected"
