#!/usr/bin/env bash
# Runs every protocol transcript of tests/driver/transcripts against the
# engine of this build, with the transcript runner built next to it.
# Usage: transcripts_test.sh ENGINE PERFT DATA_DIR
set -u
engine=$1
runner="$(dirname "$engine")/quorvane-transcript"
here="$(cd "$(dirname "$0")" && pwd)"
if [ ! -x "$runner" ]; then
    echo "FAIL: transcript runner not found at $runner"
    exit 1
fi
exec "$runner" "$engine" "$here"/transcripts/*.txt
