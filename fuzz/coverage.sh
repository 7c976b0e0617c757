#!/usr/bin/env bash
# SPDX-License-Identifier: BSD-2-Clause
# Source coverage reached by the fuzz corpora: builds each target as a
# replay program with clang's source-based coverage (in
# build-fuzz/coverage), runs it once over every input of its corpus
# directories and prints llvm-cov's per-file report of the code under test.
#
#   fuzz/coverage.sh [corpus-root...]
#
# Each corpus root holds one directory per target (fuzz_adts_decode, ...);
# the default is fuzz/corpus and fuzz/regressions.
set -euo pipefail
cd "$(dirname "$0")/.."
roots=("$@")
[ ${#roots[@]} -eq 0 ] && roots=(fuzz/corpus fuzz/regressions)

out=build-fuzz/coverage
mkdir -p "$out"
flags=(-std=c++17 -O1 -g -fprofile-instr-generate -fcoverage-mapping
  -ffp-contract=off -Idecoder -Idecoder/bitstream -Ifuzz -Itools
  -Icomponent -Iplatform/include -Iplatform/framework)

compile() {  # compile <name> <sources...>: objects into $out/<name>/
  local name=$1
  shift
  mkdir -p "$out/$name"
  local objects=()
  for src in "$@"; do
    local obj="$out/$name/$(echo "$src" | tr '/' '_').o"
    clang++ "${flags[@]}" -c "$src" -o "$obj"
    objects+=("$obj")
  done
  echo "${objects[@]}"
}

library=$(compile library $(find decoder -name '*.cpp' | sort))
framer=$(compile framer tools/adts_framer.cpp)
component=$(compile component component/aacd_*.cpp platform/framework/*.cpp)
replay=$(compile replay fuzz/replay_main.cpp)

declare -A parts=(
  [fuzz_adts_decode]="$library"
  [fuzz_raw_decode]="$library"
  [fuzz_adts_framer]="$framer"
  [fuzz_component]="$library $component"
)
profiles=()
binaries=()
for target in fuzz_adts_decode fuzz_raw_decode fuzz_adts_framer fuzz_component; do
  main=$(compile "$target.obj" "fuzz/$target.cpp")
  # shellcheck disable=SC2086
  clang++ -fprofile-instr-generate $main $replay ${parts[$target]} \
    -lm -lpthread -o "$out/$target"
  inputs=()
  for root in "${roots[@]}"; do
    [ -d "$root/$target" ] && inputs+=("$root/$target")
  done
  [ ${#inputs[@]} -eq 0 ] && continue
  LLVM_PROFILE_FILE="$out/$target.profraw" VELA_LOG_LEVEL=none \
    "$out/$target" "${inputs[@]}" >/dev/null
  llvm-profdata merge -o "$out/$target.profdata" "$out/$target.profraw"
  echo "== $target"
  llvm-cov report "$out/$target" -instr-profile="$out/$target.profdata" \
    -ignore-filename-regex='(fuzz|tests|/usr)/' | sed 's/^/  /'
done
