#!/bin/bash
# Fuzzes the window-free code natively: clang's libFuzzer with the address
# and undefined-behaviour sanitizers, one target after the other.
#
#   scripts/fuzz.sh [SECONDS] [TARGET...]
#     SECONDS  how long each target runs (default 600)
#     TARGET   conversions, currency, mask, formreader, textbuffer, textlayout
#              (default: all)
#
# Builds fuzz/ in ${BUILD_DIR:-build}/fuzz with clang (installing clang and
# its fuzzer runtime when missing). Each target starts from the seeds in
# fuzz/corpus/TARGET, copied into the build tree, where the corpus grows
# from run to run. Stops at the first finding: prints the end of the log,
# the saved input and the command that replays it, and exits non-zero.
# Extra libFuzzer options may be given in FUZZ_ARGS (e.g. "-jobs=2").
set -euo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/common.sh"

all_targets=(conversions currency mask formreader textbuffer textlayout)
seconds=600
if [[ ${1:-} =~ ^[0-9]+$ ]]; then
  seconds=$1
  shift
fi
targets=("$@")
((${#targets[@]})) || targets=("${all_targets[@]}")
for target in "${targets[@]}"; do
  [[ " ${all_targets[*]} " == *" $target "* ]] || { echo "unknown fuzz target '$target' (${all_targets[*]})" >&2; exit 2; }
done

# The fuzz build's own packages; the normal builds do not need them.
packages=(cmake ninja-build clang libclang-rt-14-dev)
missing=()
for package in "${packages[@]}"; do
  status=$(dpkg-query -W -f='${db:Status-Status}' "$package" 2>/dev/null || true)
  [[ $status == installed ]] || missing+=("$package")
done
if ((${#missing[@]})); then
  sudo=()
  ((EUID == 0)) || sudo=(sudo)
  echo "Installing: ${missing[*]}"
  "${sudo[@]}" env DEBIAN_FRONTEND=noninteractive apt-get update -q
  "${sudo[@]}" env DEBIAN_FRONTEND=noninteractive apt-get install -y -q "${missing[@]}"
fi

build=$(vcl_build_dir)/fuzz
mkdir -p "$build"
cmake -S "$VCL_ROOT/fuzz" -B "$build" -G Ninja -DCMAKE_CXX_COMPILER=clang++ >"$build.configure.log" 2>&1 \
  || { cat "$build.configure.log" >&2; exit 1; }
cmake --build "$build" -j "${FUZZ_BUILD_JOBS:-2}"

read -r -a extra <<<"${FUZZ_ARGS:-}"
for target in "${targets[@]}"; do
  corpus=$build/corpus/$target
  findings=$build/findings/$target
  log=$build/logs/$target.log
  mkdir -p "$corpus" "$findings" "$(dirname "$log")"
  cp -n "$VCL_ROOT/fuzz/corpus/$target"/* "$corpus/"
  args=(-max_total_time="$seconds" -timeout=10 -print_final_stats=1 -artifact_prefix="$findings/")
  [[ -f $VCL_ROOT/fuzz/$target.dict ]] && args+=(-dict="$VCL_ROOT/fuzz/$target.dict")
  echo "== $target: $seconds s (log: $log)"
  status=0
  "$build/fuzz_$target" "${args[@]}" "${extra[@]}" "$corpus" >"$log" 2>&1 || status=$?
  if ((status != 0)); then
    tail -n 40 "$log" >&2
    input=$(sed -n 's/.*Test unit written to \(.*\)$/\1/p' "$log" | tail -n 1)
    echo >&2
    echo "FINDING in $target (exit $status)" >&2
    if [[ -n $input ]]; then
      echo "  input:  $input" >&2
      echo "  replay: $build/fuzz_$target $input" >&2
    fi
    exit 1
  fi
  grep -E '^#[0-9]+[[:space:]]+DONE' "$log" | tail -n 1 || true
  grep -E '^stat::(number_of_executed_units|peak_rss_mb)' "$log" || true
  echo "corpus: $(find "$corpus" -type f | wc -l) files"
done
echo "== no findings"
