#!/usr/bin/env bash
# Configures and builds into build/ (or $BUILD_DIR). Extra arguments go to CMake.
# CMAKE_BUILD_PARALLEL_LEVEL, when set, limits the compile jobs (a machine short of memory);
# otherwise every core is used.
set -euo pipefail
cd "$(dirname "$0")/.."
BUILD_DIR="${BUILD_DIR:-build}"
cmake -S . -B "$BUILD_DIR" -G Ninja "$@"
if [ -n "${CMAKE_BUILD_PARALLEL_LEVEL:-}" ]; then
  cmake --build "$BUILD_DIR" -j "$CMAKE_BUILD_PARALLEL_LEVEL"
else
  cmake --build "$BUILD_DIR" -j "$(nproc)"
fi
