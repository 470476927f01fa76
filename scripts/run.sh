#!/bin/bash
# Builds one of the programs and runs it under Wine in your own prefix
# ($WINEPREFIX, default ~/.wine), so that what it stores in the registry stays
# there between runs, as on a real machine.
#
#   scripts/run.sh [ortavo|pemblin]     (default: ortavo)
#
# Without a DISPLAY the program runs on a private Xvfb; the script saves a
# screenshot of its window to $BUILD_DIR/screenshots/<program>.png and keeps
# running until Ctrl+C.
set -euo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/common.sh"

case ${1:-ortavo} in
  ortavo) target=Ortavo title="TVeltraGrid Test Application" ;;
  pemblin) target=Pemblin title="MRU related components test application" ;;
  *) echo "usage: $0 [ortavo|pemblin]" >&2; exit 2 ;;
esac
name=${1:-ortavo}

bash "$VCL_ROOT/scripts/setup.sh"

build=$(vcl_build_dir)
mkdir -p "$build"
vcl_configure_cross "$build/win" "$build/test-output"
if [[ ! -f $build/win/programs/$target ]]; then
  echo "There is no target $target in the build yet; nothing to run." >&2
  exit 1
fi
cmake --build "$build/win" --target "$target"
exe=$(<"$build/win/programs/$target")

export WINEPREFIX=${WINEPREFIX:-$HOME/.wine}
if [[ ! -f $WINEPREFIX/system.reg ]]; then
  echo "Creating the Wine prefix $WINEPREFIX"
  WINEDLLOVERRIDES="mscoree,mshtml=" WINEDEBUG=-all wineboot -i
  # wineboot returns before the prefix's own processes have finished
  # setting it up; a program started meanwhile waits for them.
  wineserver -w
  vcl_install_wine_fonts "$WINEPREFIX"
fi

export WINEDEBUG=${WINEDEBUG:--all}
if [[ -n ${DISPLAY:-} ]]; then
  exec wine "$exe"
fi

xvfb_pid=
program_pid=
cleanup() {
  set +e
  if [[ -n $program_pid ]]; then
    kill "$program_pid" 2>/dev/null
    wait "$program_pid" 2>/dev/null
    # Let this prefix's Wine processes go before their display does.
    timeout 10 wineserver -w
  fi
  [[ -n $xvfb_pid ]] && { kill "$xvfb_pid"; wait "$xvfb_pid"; } 2>/dev/null
  return 0
}
trap cleanup EXIT
trap 'exit 130' INT TERM

vcl_start_xvfb
xvfb_pid=$VCL_XVFB_PID
wine "$exe" &
program_pid=$!
wid=$(vcl_wait_window "$program_pid" "$title" 180)
shot=$build/screenshots/$name.png
vcl_window_screenshot "$wid" "$shot"
echo "Screenshot of the window: $shot"
echo "$target is running on the virtual display $DISPLAY; Ctrl+C stops it."
wait "$program_pid" || true
program_pid=
