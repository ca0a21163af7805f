#!/usr/bin/env bash
# Builds the library and runs the example host.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/setup.sh
cmake -S . -B build -G Ninja >/dev/null
cmake --build build --parallel "$(nproc)"
if [ -x build/ostrel_example ]; then
  exec build/ostrel_example "$@"
fi
echo "The library is built; the example host is not part of this build yet."
