#!/usr/bin/env bash
# Installs a built tree (BUILD_DIR, default build) into a temporary prefix,
# builds examples/consumer against that prefix alone, once through the CMake
# package and once through pkg-config, and runs each against the sample
# service of the build tree. Every step and wait is bounded.
set -euo pipefail
cd "$(dirname "$0")/.."
build=${BUILD_DIR:-build}
work=$(mktemp -d)
service_pid=""
cleanup() {
  if [ -n "$service_pid" ]; then
    kill "$service_pid" 2>/dev/null || true
    wait "$service_pid" 2>/dev/null || true
  fi
  rm -rf "$work"
}
trap cleanup EXIT

prefix=$work/prefix
cmake --install "$build" --prefix "$prefix" >/dev/null

# The package from the prefix only (no package registry).
timeout 300 cmake -S examples/consumer -B "$work/cmake" -G Ninja \
  -DCMAKE_PREFIX_PATH="$prefix" -DCMAKE_FIND_USE_PACKAGE_REGISTRY=OFF >/dev/null
timeout 300 cmake --build "$work/cmake" >/dev/null

pc=$(find "$prefix" -name ostrel.pc -print -quit)
[ -n "$pc" ] || { echo "no ostrel.pc under the prefix"; exit 1; }
export PKG_CONFIG_PATH=$(dirname "$pc")
echo "pkg-config ostrel $(pkg-config --modversion ostrel): $(pkg-config --cflags --libs ostrel)"
mkdir -p "$work/pc"
timeout 300 "${CXX:-c++}" -std=c++20 -Wall -Wextra examples/consumer/consumer.cpp \
  -o "$work/pc/ostrel_consumer" $(pkg-config --cflags --libs ostrel) \
  -Wl,-rpath,"$(pkg-config --variable=libdir ostrel)"

# The service ends on its own after 120 s if nothing stops it sooner.
"$build/ostrel_sample_service" 120 >"$work/service.out" 2>"$work/service.err" &
service_pid=$!
for _ in $(seq 100); do
  [ -s "$work/service.out" ] && break
  kill -0 "$service_pid" 2>/dev/null || break
  sleep 0.1
done
host=$(head -n 1 "$work/service.out")
[ -n "$host" ] || { echo "the sample service did not start:"; cat "$work/service.err"; exit 1; }

for consumer in "$work/cmake/ostrel_consumer" "$work/pc/ostrel_consumer"; do
  echo "running ${consumer#"$work"/} against $host"
  timeout 90 "$consumer" "$host"
done
kill "$service_pid"
wait "$service_pid" || true
service_pid=""
cat "$work/service.err"
echo "consumer check passed"
