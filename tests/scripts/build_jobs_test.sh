#!/usr/bin/env bash
# scripts/build.sh against a stand-in cmake that records its arguments: the compile jobs follow
# CMAKE_BUILD_PARALLEL_LEVEL when it is set, every core otherwise.
set -euo pipefail
source_dir="$1"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
cat >"$work/cmake" <<'STUB'
#!/usr/bin/env bash
echo "$*" >>"$CMAKE_CALLS"
STUB
chmod +x "$work/cmake"
export CMAKE_CALLS="$work/calls"
fail=0
check() { # level expected-jobs
  : >"$CMAKE_CALLS"
  if [ -n "$1" ]; then
    PATH="$work:$PATH" BUILD_DIR="$work/b" CMAKE_BUILD_PARALLEL_LEVEL="$1" bash "$source_dir/scripts/build.sh"
  else
    env -u CMAKE_BUILD_PARALLEL_LEVEL PATH="$work:$PATH" BUILD_DIR="$work/b" bash "$source_dir/scripts/build.sh"
  fi
  local build_line
  build_line="$(grep -- '--build' "$CMAKE_CALLS")"
  if [ "$build_line" != "--build $work/b -j $2" ]; then
    echo "level '${1}': expected '--build $work/b -j $2', got '$build_line'"
    fail=1
  fi
}
check "" "$(nproc)"
check 1 1
check 3 3
exit $fail
