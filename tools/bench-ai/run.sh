#!/usr/bin/env bash
# Builds the AI files and the harness, then runs the AI page benchmark in a real WebKitGTK
# view on a private X server. Any further arguments go to bench-ai (see bench-ai.c).
#   tools/bench-ai/run.sh [build folder] [--backend wasm] [--rounds 5] [--throttle] ...
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
root=$(cd "$here/../.." && pwd)
build=${1:-$root/build}
shift || true
cmake --build "$build" --target mirevo_assets >/dev/null
gcc -O2 -Wall -Wextra -Wpedantic -Wshadow "$here/bench-ai.c" -o "$build/bench-ai" $(pkg-config --cflags --libs webkit2gtk-4.1)
exec "$root/tools/with-xvfb" "$build/bench-ai" --manifest "$build/generated/assets/manifest.txt" \
  --pictures "$here/pictures" "$@"
