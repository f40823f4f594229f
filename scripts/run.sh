#!/usr/bin/env bash
# Fresh machine to a running tuner: installs what is needed, builds, starts the program.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/setup.sh
bash scripts/build.sh -DVELTORA_TESTS=OFF -DVELTORA_BENCH=OFF
if [ -x build/bin/veltora ]; then
  exec build/bin/veltora "$@"
else
  echo "Built, but build/bin/veltora is missing."; exit 1
fi
