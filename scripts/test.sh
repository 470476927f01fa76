#!/bin/bash
# Builds both configurations and runs all tests: the native ones directly,
# the Windows ones under Wine in a throwaway prefix inside the build tree.
#
#   scripts/test.sh [FILTER]   FILTER: a ctest -R regex on test names; a plain
#                              word matches regardless of case ("grid").
# Environment: BUILD_DIR (default build), DISPLAY (Xvfb is started when it is
# unset or CI=true). Exits non-zero when a build or any test fails.
set -euo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/common.sh"

filter=${1:-}
if [[ $filter =~ ^[A-Za-z0-9_]+$ ]]; then
  word=$filter filter=
  for ((i = 0; i < ${#word}; i++)); do
    c=${word:i:1}
    if [[ $c == [A-Za-z] ]]; then filter+="[${c^^}${c,,}]"; else filter+=$c; fi
  done
fi
ctest_args=(--output-on-failure)
[[ -n $filter ]] && ctest_args+=(-R "$filter")

bash "$VCL_ROOT/scripts/setup.sh"

build=$(vcl_build_dir)
output=$build/test-output
export WINEPREFIX=$build/wineprefix
export WINEDEBUG=${WINEDEBUG:--all}
export WINEDLLOVERRIDES="mscoree,mshtml="
mkdir -p "$build"
rm -rf "$output"
mkdir -p "$output"

started=$SECONDS
phase() { echo "== $1 ($((SECONDS - started)) s)"; }

xvfb_pid=
wine_started=
prefix_pid=
cleanup() {
  set +e
  # SIGKILL: a shell in the middle of wineboot would otherwise finish
  # preparing the prefix first. wineserver -k then ends wineboot as well.
  [[ -n $prefix_pid ]] && kill -KILL "$prefix_pid" 2>/dev/null
  [[ -n $wine_started ]] && wineserver -k 2>/dev/null
  [[ -n $xvfb_pid ]] && { kill "$xvfb_pid"; wait "$xvfb_pid"; } 2>/dev/null
  return 0
}
trap cleanup EXIT
trap 'exit 130' INT TERM

if [[ -z ${DISPLAY:-} || ${CI:-} == true ]]; then
  vcl_start_xvfb
  xvfb_pid=$VCL_XVFB_PID
  echo "Xvfb on $DISPLAY"
fi

# The prefix is made once per build tree (again when its recipe in
# common.sh changes), in the background while building.
wine_started=1
vcl_prepare_wine_prefix "$WINEPREFIX" >"$build/wineprefix.log" 2>&1 &
prefix_pid=$!

failed=0

phase "native build"
vcl_configure_native "$build/native"
cmake --build "$build/native"
phase "native tests"
ctest --test-dir "$build/native" -j2 "${ctest_args[@]}" || failed=1

phase "cross build"
vcl_configure_cross "$build/win" "$output"
cmake --build "$build/win"

if [[ -n $prefix_pid ]]; then
  phase "waiting for the Wine prefix"
  wait "$prefix_pid" || { prefix_pid=; cat "$build/wineprefix.log" >&2; exit 1; }
  prefix_pid=
fi
# Wine maps file names to and from Unix in the C library's charset for the
# locale; with the locale missing from the system that is ASCII, and every
# non-ASCII file name fails. So the locales the tests use are compiled into
# the build tree (LOCPATH), leaving the system's alone.
locales=$build/locale
mkdir -p "$locales"
for name in en_US de_DE ru_RU cs_CZ; do
  [[ -f $locales/$name.UTF-8/LC_CTYPE ]] || localedef -i "$name" -f UTF-8 "$locales/$name.UTF-8" || true
  [[ -f $locales/$name.UTF-8/LC_CTYPE ]] || { echo "could not compile the locale $name.UTF-8" >&2; exit 1; }
done
# From here on, for Wine and the tests. Tests that need another locale set
# their own.
export LOCPATH=$locales LC_ALL=en_US.UTF-8

# One server for the whole run saves the start-up of a new one per program
# (one left over from an interrupted run is replaced).
wineserver -p 2>/dev/null || { wineserver -k; wineserver -w; wineserver -p; }
# Wine's helper processes must not start from a test: they would inherit its
# output pipes and ctest would wait for them (see DesktopKeeper.cpp).
ready=$build/wine-desktop.ready
rm -f "$ready"
wine "$build/win/tests/support/DesktopKeeper.exe" "Z:${ready//\//\\}" \
  >"$build/wine-session.log" 2>&1 </dev/null &
for ((i = 0; i < 600; i++)); do [[ -f $ready ]] && break; sleep 0.1; done
[[ -f $ready ]] || { echo "Wine did not start its desktop; $build/wine-session.log:" >&2; cat "$build/wine-session.log" >&2; exit 1; }

phase "cross tests"
# One program at a time: window tests share the display, the foreground and
# the focus.
ctest --test-dir "$build/win" -j1 "${ctest_args[@]}" || failed=1

phase "done"
[[ -n $(ls -A "$output") ]] && echo "Test output: $output"
exit $failed
