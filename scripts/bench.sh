#!/bin/bash
# Builds the benchmarks (the `bench` target of the cross build) and runs them
# under Wine, then prints one table: benchmark, candidate, median, ratio to
# the floor, goal, met. The table also goes to $BUILD_DIR/bench-output/
# results.md, each program's full output next to it.
#
#   scripts/bench.sh [SECTION...]    SECTION: startup open mru grid
#                                    (default: all of them); also scripts:
#                                    the mixed-script rows alone (part of
#                                    open), for a quick rerun; uia: the
#                                    memo's text pattern rows alone (part
#                                    of open)
# Environment: BUILD_DIR (default build), DISPLAY (Xvfb is started when it is
# unset or CI=true), and the rounds: STARTUP_ROUNDS (9), OPEN_ROUNDS (7),
# OPEN10_ROUNDS (3, for the 10 MB files), OPEN100_ROUNDS (3, the 50 and 100 MB
# files), KEY_ROUNDS (2, of the key timings in the 100 MB text), PAGE_ROUNDS
# (2, of the paging through the mixed-script text and its Latin twin),
# UIA_ROUNDS (5, of the text pattern's line steps), MRU_ROUNDS (15);
# OPEN_LIMIT_S (30): notepad is stopped, or not started, for a file
# that takes it longer; BENCH_DPI (96): the display resolution the programs
# run at. Uses the build tree's Wine prefix, the one scripts/test.sh makes.
set -euo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/common.sh"

sections=("$@")
((${#sections[@]})) || sections=(startup open mru grid)
for s in "${sections[@]}"; do
  [[ $s =~ ^(startup|open|mru|grid|check|profile|scripts|uia)$ ]] || {
    echo "unknown section $s (startup, open, mru, grid; also check, profile, scripts, uia)" >&2; exit 2; }
done
want() { [[ " ${sections[*]} " == *" $1 "* ]]; }

bash "$VCL_ROOT/scripts/setup.sh"

build=$(vcl_build_dir)
output=$build/bench-output
export WINEPREFIX=$build/wineprefix
export WINEDEBUG=${WINEDEBUG:--all}
export WINEDLLOVERRIDES="mscoree,mshtml="
mkdir -p "$build" "$output"

xvfb_pid=
wine_started=
dpi=${BENCH_DPI:-96}
cleanup() {
  set +e
  [[ -n $wine_started && $dpi != 96 ]] && vcl_wine_dpi 96
  [[ -n $wine_started ]] && wineserver -k 2>/dev/null
  [[ -n $xvfb_pid ]] && { kill "$xvfb_pid"; wait "$xvfb_pid"; } 2>/dev/null
  return 0
}
trap cleanup EXIT
trap 'exit 130' INT TERM

echo "== building the benchmarks"
vcl_configure_cross "$build/win" "$build/test-output"
cmake --build "$build/win" --target bench DesktopKeeper

if [[ -z ${DISPLAY:-} || ${CI:-} == true ]]; then
  vcl_start_xvfb
  xvfb_pid=$VCL_XVFB_PID
  echo "Xvfb on $DISPLAY"
fi
wine_started=1
echo "== Wine prefix"
vcl_prepare_wine_prefix "$WINEPREFIX" >"$build/wineprefix.log" 2>&1 || { cat "$build/wineprefix.log" >&2; exit 1; }
# Non-ASCII file names need the locale (see scripts/test.sh); English here.
locales=$build/locale
mkdir -p "$locales"
[[ -f $locales/en_US.UTF-8/LC_CTYPE ]] || localedef -i en_US -f UTF-8 "$locales/en_US.UTF-8" || true
export LOCPATH=$locales
export LC_ALL=en_US.UTF-8
# One server and a warm desktop for the whole run, so that no start-up
# measured includes Wine starting its own helper processes.
wineserver -p 2>/dev/null || { wineserver -k; wineserver -w; wineserver -p; }
ready=$build/wine-desktop.ready
rm -f "$ready"
wine "$build/win/tests/support/DesktopKeeper.exe" "Z:${ready//\//\\}" >"$output/wine-session.log" 2>&1 </dev/null &
for ((i = 0; i < 600; i++)); do [[ -f $ready ]] && break; sleep 0.1; done
[[ -f $ready ]] || { echo "Wine did not start its desktop" >&2; exit 1; }
if ((dpi != 96)); then
  vcl_wine_dpi "$dpi"
  echo "== programs at $dpi dpi"
fi

bin=$build/win/bench
winpath() { winepath -w "$1" 2>/dev/null; }
files=$build/bench-files
mkdir -p "$files"
files_w=$(winpath "$files")
notepad='C:\windows\system32\notepad.exe'

# Runs a benchmark program; its output goes to $output/NAME.txt and to the
# screen; the table rows ("ROW|...") are gathered from it afterwards.
run() {
  local name=$1; shift
  echo "== $name ($(date +%T))"
  wine "$@" 2> >(tee "$output/$name.log" >&2) | tr -d '\r' | tee "$output/$name.txt"
}

started=$SECONDS
# A run of every section starts a fresh table; a run of some sections
# replaces their rows and keeps the others' from earlier runs.
(($#)) || rm -f "$output"/*.txt
want check && run check "$bin/startup_bench.exe" check --rounds="${STARTUP_ROUNDS:-9}" \
  --floor="$(winpath "$bin/floor_window.exe")"
want startup && run startup "$bin/startup_bench.exe" startup --rounds="${STARTUP_ROUNDS:-9}" \
  --floor="$(winpath "$bin/floor_window.exe")" --floor-cc6="$(winpath "$bin/floor_window_cc6.exe")" \
  --ortavo="$(winpath "$build/win/griddemo/Ortavo.exe")" \
  --pemblin="$(winpath "$build/win/mrudemo/Pemblin.exe")" --notepad="$notepad"
want profile && run profile "$bin/open_bench.exe" profile --dir="$files_w" --mb="${PROFILE_MB:-4}"
if want open; then
  # Every file first, so that no measured process writes one.
  run open-files "$bin/open_bench.exe" files --dir="$files_w"
  run notepad-open "$bin/startup_bench.exe" notepad-open --rounds="${OPEN_ROUNDS:-7}" \
    --rounds10="${OPEN10_ROUNDS:-3}" --limit-s="${OPEN_LIMIT_S:-30}" --notepad="$notepad" --dir="$files_w"
  # The peak working sets, each in a process that does nothing else.
  run open-peak-floor "$bin/open_bench.exe" peak --floor --file="$files_w\\text100mb.txt"
  run open-peak "$bin/open_bench.exe" peak --file="$files_w\\text100mb.txt"
  value() { grep "^VALUE|$2|" "$output/$1.txt" | cut -d'|' -f3; }
  notepad_args=()
  for key in 1MB 10MB 100MB line1MB line50MB; do
    notepad_args+=("--notepad-$key=$(value notepad-open "notepad-$key")")
  done
  run open "$bin/open_bench.exe" open --dir="$files_w" --rounds="${OPEN_ROUNDS:-7}" \
    --rounds10="${OPEN10_ROUNDS:-3}" --rounds100="${OPEN100_ROUNDS:-3}" --keys="${KEY_ROUNDS:-2}" \
    "${notepad_args[@]}" --peak-floor="$(value open-peak-floor peak-floor)" \
    --peak-pemblin="$(value open-peak peak-pemblin)"
fi
# The open section's mixed-script rows, or these alone.
if want open || want scripts; then
  run scripts "$bin/open_bench.exe" scripts --dir="$files_w" --rounds10="${OPEN10_ROUNDS:-3}" \
    --pages="${PAGE_ROUNDS:-2}"
fi
# The open section's text pattern rows, or these alone.
if want open || want uia; then
  run uia "$bin/uia_bench.exe" --dir="$files_w" --rounds="${UIA_ROUNDS:-5}"
fi
want mru && run mru "$bin/mru_bench.exe" --rounds="${MRU_ROUNDS:-15}"
want grid && run grid "$bin/grid_bench.exe"

table=$output/results.md
{
  echo "| benchmark | candidate | median | ratio to floor | goal | met? |"
  echo "|---|---|---|---|---|---|"
  for name in check startup open scripts uia mru grid; do
    [[ -f $output/$name.txt ]] || continue
    awk -F'|' '$1 == "ROW" { printf "| %s | %s | %s | %s | %s | %s |\n", $2, $3, $4, $5, $6, $7 }' "$output/$name.txt"
  done
  echo
  echo "Wine $(wine --version), $(nproc) cores, $(date -u +%Y-%m-%d); whole run $((SECONDS - started)) s."
} >"$table"
echo
cat "$table"
echo "Saved to $table (program outputs next to it)."
