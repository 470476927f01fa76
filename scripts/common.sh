# Shell functions shared by scripts/*.sh and the end-to-end test scripts
# (which source it as "$VCL_SOURCE_DIR/scripts/common.sh"). Source, don't run.

VCL_ROOT=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)

# The build root: $BUILD_DIR (default "build"), relative paths taken from the
# repository root so that the scripts work from any directory.
vcl_build_dir() {
  local dir=${BUILD_DIR:-build}
  [[ $dir = /* ]] || dir=$VCL_ROOT/$dir
  echo "$dir"
}

vcl_configure_native() {
  cmake -S "$VCL_ROOT" -B "$1" -G Ninja -DCMAKE_BUILD_TYPE=Debug >"$1.configure.log" 2>&1 \
    || { cat "$1.configure.log" >&2; return 1; }
}

# $1: build directory, $2: where tests put screenshots.
vcl_configure_cross() {
  cmake -S "$VCL_ROOT" -B "$1" -G Ninja -DCMAKE_BUILD_TYPE=Release \
    -DCMAKE_TOOLCHAIN_FILE="$VCL_ROOT/cmake/mingw-w64-x86_64.cmake" \
    -DVCL_TEST_OUTPUT_DIR="$2" >"$1.configure.log" 2>&1 \
    || { cat "$1.configure.log" >&2; return 1; }
}

# Debian's Wine 8 looks for its own fonts (Tahoma, Marlett for the caption
# buttons, the bitmap system fonts) in a directory that does not exist, and
# falls back to whatever fontconfig offers. Copied into the prefix's Fonts
# folder they are found as on Windows. $1: the prefix.
vcl_install_wine_fonts() {
  local dir
  for dir in /usr/share/wine/fonts /usr/share/fonts/truetype/wine; do
    [[ -d $dir ]] || continue
    mkdir -p "$1/drive_c/windows/Fonts"
    cp -n "$dir"/*.ttf "$dir"/*.fon "$1/drive_c/windows/Fonts/" 2>/dev/null || true
    return 0
  done
}

# Starts Xvfb on the first free display from :90 up and exports DISPLAY;
# VCL_XVFB_PID is its pid, for the caller to stop it.
vcl_start_xvfb() {
  local n pid i
  for ((n = 90; n < 190; n++)); do
    [[ -e /tmp/.X$n-lock || -e /tmp/.X11-unix/X$n ]] && continue
    Xvfb ":$n" -screen 0 1280x1024x24 -nolisten tcp >/dev/null 2>&1 &
    pid=$!
    for ((i = 0; i < 100; i++)); do
      kill -0 "$pid" 2>/dev/null || break  # lost the display to someone else
      if xdpyinfo -display ":$n" >/dev/null 2>&1 && kill -0 "$pid" 2>/dev/null; then
        export DISPLAY=":$n"
        VCL_XVFB_PID=$pid
        return 0
      fi
      sleep 0.1
    done
    kill "$pid" 2>/dev/null
    wait "$pid" 2>/dev/null || true
  done
  echo "no free X display found from :90 up" >&2
  return 1
}

# Prints the id of the first visible window whose title is exactly $2 once it
# appears; fails when process $1 ends first or after $3 seconds (default 60).
vcl_wait_window() {
  local pid=$1 title=$2 limit=${3:-60} wid
  local deadline=$((SECONDS + limit))
  while ((SECONDS < deadline)); do
    wid=$(xdotool search --onlyvisible --name "^${title}\$" 2>/dev/null | head -n 1) || true
    if [[ -n $wid ]]; then
      echo "$wid"
      return 0
    fi
    kill -0 "$pid" 2>/dev/null || { echo "process $pid ended before showing \"$title\"" >&2; return 1; }
    sleep 0.1
  done
  echo "no window \"$title\" after ${limit}s" >&2
  return 1
}

# Saves window $1 as the PNG $2, once its painting has settled (two equal
# consecutive captures, for at most about 3 seconds).
vcl_window_screenshot() {
  local wid=$1 out=$2 X Y WIDTH HEIGHT SCREEN WINDOW tmp prev= sum i
  eval "$(xdotool getwindowgeometry --shell "$wid")"
  mkdir -p "$(dirname "$out")"
  tmp=$(mktemp --suffix=.png)
  for ((i = 0; i < 15; i++)); do
    import -window root "$tmp"
    sum=$(convert "$tmp" -crop "${WIDTH}x${HEIGHT}+${X}+${Y}" +repage rgb:- | md5sum)
    [[ $sum == "$prev" ]] && break
    prev=$sum
    sleep 0.2
  done
  convert "$tmp" -crop "${WIDTH}x${HEIGHT}+${X}+${Y}" +repage "$out"
  rm -f "$tmp"
}
