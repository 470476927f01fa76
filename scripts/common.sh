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

# Runs cmake's configure step quietly into $1.configure.log ($1: the build
# directory, the rest: cmake's options). A failed configure prints the whole
# log: its errors name the missing file or the faulty line.
_vcl_configure() {
  local dir=$1
  shift
  cmake -S "$VCL_ROOT" -B "$dir" -G Ninja "$@" >"$dir.configure.log" 2>&1 && return 0
  {
    echo "== configure of $dir failed; its output ($dir.configure.log):"
    cat "$dir.configure.log"
  } >&2
  return 1
}

vcl_configure_native() {
  _vcl_configure "$1" -DCMAKE_BUILD_TYPE=Debug
}

# $1: build directory, $2: where tests put screenshots.
vcl_configure_cross() {
  _vcl_configure "$1" -DCMAKE_BUILD_TYPE=Release \
    -DCMAKE_TOOLCHAIN_FILE="$VCL_ROOT/cmake/mingw-w64-x86_64.cmake" \
    -DVCL_TEST_OUTPUT_DIR="$2"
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

# Waits up to $2 seconds (default 20) until no visible window is titled $1:
# a program started by an earlier test may still be closing, and a test
# that found its window instead of its own would act on one about to go.
vcl_wait_window_gone() {
  local title=$1 limit=${2:-20}
  local deadline=$((SECONDS + limit))
  while xdotool search --onlyvisible --name "^${title}\$" >/dev/null 2>&1; do
    ((SECONDS < deadline)) || { echo "a window \"$title\" is still open after ${limit}s" >&2; return 1; }
    sleep 0.1
  done
}

# Saves window $1 as the PNG $2, once its painting has settled: a capture of
# the window's area that equals one of the two before it, for at most 8
# captures. Two back, because a blinking caret makes a settled window
# alternate between two pictures. Each capture takes a few tenths of a
# second, which spaces them enough.
vcl_window_screenshot() {
  local wid=$1 out=$2 X Y WIDTH HEIGHT SCREEN WINDOW tmp sum last= before= i
  eval "$(xdotool getwindowgeometry --shell "$wid")"
  mkdir -p "$(dirname "$out")"
  tmp=$(mktemp)
  for ((i = 0; i < 8; i++)); do
    import -window root -crop "${WIDTH}x${HEIGHT}+${X}+${Y}" -depth 8 "rgb:$tmp"
    sum=$(md5sum <"$tmp")
    [[ $sum == "$last" || $sum == "$before" ]] && break
    before=$last last=$sum
  done
  convert -size "${WIDTH}x${HEIGHT}" -depth 8 "rgb:$tmp" "$out"
  rm -f "$tmp"
}

# Puts the letters given as xkb key lines, "|" between them, on keys of the
# display's keyboard that have none; vcl_restore_keyboard puts the previous
# keyboard back.
_vcl_letters_on_spare_keys() {
  VCL_SAVED_KEYBOARD=$(setxkbmap -query | awk '$1 ~ /^(model|layout|variant):$/ { sub(":", "", $1); printf "-%s %s ", $1, $2 }')
  xkbcomp -xkb "$DISPLAY" - 2>/dev/null | awk -v keys="$1" '
    /^xkb_symbols/ { symbols = 1 }
    symbols && /^};/ {
      n = split(keys, lines, "|")
      for (i = 1; i <= n; i++) print "    " lines[i]
      symbols = 0
    }
    { print }' | xkbcomp -w0 - "$DISPLAY"
}

# Makes the Wine programs that a test starts from now on run in locale $1
# (en_US.UTF-8, de_DE.UTF-8 or ru_RU.UTF-8) and checks that Wine reports the
# locale's settings, through wintext.exe ($WINTEXT_EXE). Each Wine program
# reads the locale as it starts and writes it into the prefix's
# "Control Panel\International" values, which programs that read them later
# take over, so the programs of one test must all run in the same locale.
#
# For German the display's keyboard gets the letters ä ö ü Ä Ö Ü ß on keys
# that have none, for Russian the letters the tests type (а й м р):
# xdotool types a character missing from the keyboard by mapping a spare key
# on the fly, which a running Wine program never sees, and on the German
# layout itself Wine misreads the AltGr that "\" needs now and then.
vcl_e2e_locale() {
  local locale=$1 expected got
  case $locale in
  en_US.UTF-8)
    expected=$'decimal=.\nshortdate=M/d/yyyy\nmonth1=January\nmonth3=March\nmonth12=December'
    ;;
  de_DE.UTF-8)
    expected=$'decimal=,\nshortdate=d.M.yyyy\nmonth1=Januar\nmonth3=März\nmonth12=Dezember'
    _vcl_letters_on_spare_keys "key <AB11> { [ adiaeresis, Adiaeresis ] };|key <JPCM> { [ odiaeresis, Odiaeresis ] };|key <I120> { [ udiaeresis, Udiaeresis ] };|key <I149> { [ ssharp ] };" || return 1
    ;;
  ru_RU.UTF-8)
    expected=$'decimal=,\nshortdate=dd.MM.yyyy\nmonth1=январь\nmonth3=март\nmonth12=декабрь'
    _vcl_letters_on_spare_keys "key <AB11> { [ Cyrillic_a ] };|key <JPCM> { [ Cyrillic_shorti ] };|key <I120> { [ Cyrillic_em ] };|key <I149> { [ Cyrillic_er ] };" || return 1
    ;;
  *)
    echo "no settings known for locale $locale" >&2
    return 1
    ;;
  esac
  export LC_ALL=$locale
  got=$(wine "$WINTEXT_EXE" locale 2>/dev/null | tr -d '\r' | grep -E '^(decimal|shortdate|month(1|3|12))=')
  if [[ $got != "$expected" ]]; then
    echo "Wine does not report the settings of $locale:" >&2
    echo "$got" >&2
    return 1
  fi
}

# Makes the Wine programs started from now on run at $1 pixels per inch (96
# is a display scale of 100 %, 144 of 150 %), through the prefix's
# LogPixels; programs already running keep theirs. Put 96 back when done.
vcl_wine_dpi() {
  wine reg add 'HKCU\Control Panel\Desktop' /v LogPixels /t REG_DWORD /d "$1" /f >/dev/null 2>&1 ||
    { echo "could not set the resolution of Wine's programs to $1" >&2; return 1; }
}

vcl_restore_keyboard() {
  # shellcheck disable=SC2086 # the saved settings are words
  [[ -n ${VCL_SAVED_KEYBOARD:-} ]] && setxkbmap $VCL_SAVED_KEYBOARD
  VCL_SAVED_KEYBOARD=
}

# Makes the throwaway Wine prefix $1 of a build tree, shared by the test and
# bench scripts; does nothing when it is ready (bump `version` when the
# recipe changes). Wine's fonts; window frames drawn by Wine itself (no
# window manager under Xvfb, and screenshots then look alike everywhere); a
# crash prints a backtrace instead of opening a dialog. The registry is on
# disk once the server has exited.
vcl_prepare_wine_prefix() {
  local prefix=$1 version=2 reg
  [[ $(cat "$prefix/.ready" 2>/dev/null) == "$version" ]] && return 0
  rm -rf "$prefix"
  WINEPREFIX=$prefix wineboot -i
  vcl_install_wine_fonts "$prefix"
  reg=$(mktemp --suffix=.reg)
  printf '%s\r\n' 'Windows Registry Editor Version 5.00' '' \
    '[HKEY_CURRENT_USER\Software\Wine\X11 Driver]' '"Decorated"="N"' '"Managed"="N"' '' \
    '[HKEY_CURRENT_USER\Software\Wine\WineDbg]' '"ShowCrashDialog"=dword:00000000' >"$reg"
  WINEPREFIX=$prefix wine regedit /S "Z:${reg//\//\\}"
  rm -f "$reg"
  WINEPREFIX=$prefix wineserver -w
  echo "$version" >"$prefix/.ready"
}
