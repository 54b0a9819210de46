#!/usr/bin/env bash
# Builds the release program a second time in a fresh folder and compares the
# bytes with the first build: nothing of the time or place of a build may end
# up in the exe.
set -euo pipefail
source_dir=$1 first=$2 arch=$3
second=$(mktemp -d)
trap 'rm -rf "$second"' EXIT
cmake -S "$source_dir" -B "$second" -DCMAKE_TOOLCHAIN_FILE="$source_dir/cmake/toolchain-mingw-$arch.cmake" \
  -DCMAKE_BUILD_TYPE=MinSizeRel >/dev/null
cmake --build "$second" --target quenvar -j "$(nproc)" >/dev/null
if cmp "$first" "$second/quenvar.exe"; then
  echo "reproducible: $(stat -c %s "$first") bytes, the same twice"
else
  echo "the second build differs from the first" >&2
  exit 1
fi
