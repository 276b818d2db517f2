#!/usr/bin/env bash
# Builds the fuzz preset (clang -O1, libFuzzer, ASan, UBSan) and runs every
# fuzz target for a short time, several at once (see run-long.sh).
# Usage: run-short.sh [seconds per target]
set -euo pipefail
cd "$(dirname "$0")/../.."
seconds=${1:-5}
cmake --preset fuzz >/dev/null
cmake --build --preset fuzz -j "$(nproc)"
tests/fuzz/run-long.sh "$seconds"
