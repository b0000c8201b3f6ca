#!/usr/bin/env bash
# Screenshots of the window on the demo card, in English and in Russian, taken under Xvfb into docs/:
# main-window-en.png, main-window-ru.png, and the clock wizard's page as clock-wizard-en.png and
# clock-wizard-ru.png; then the same at 2x scaling on a 1600 x 1000 screen (a HiDPI laptop) as
# main-window-en-2x.png and so on. Each run uses a copy of the program with a copy of the settings
# file, so the user's own settings and a running window are left alone.
set -euo pipefail
ROOT=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
BUILD=${VINTREL_BUILD_DIR:-$ROOT/build}
DOCS=${VINTREL_DOCS_DIR:-$ROOT/docs}
source "$ROOT/tools/settings_file.sh"
source "$ROOT/tools/vintrel_paths.sh"
source "$ROOT/tools/xvfb_window.sh"
vintrel_check_programs
for tool in Xvfb xdotool import openbox; do
  command -v "$tool" >/dev/null || { echo "screenshots.sh: $tool is missing: run scripts/setup.sh" >&2; exit 1; }
done

# Create clock's mnemonic in each language (Alt+C, Alt+Д).
CREATE_CLOCK_KEYS=(alt+c alt+Cyrillic_de)
SETTLE_SECONDS=${VINTREL_SETTLE_SECONDS:-3}

WORK=$(mktemp -d "${TMPDIR:-/tmp}/vintrel-shots.XXXXXX")
SERVER=""
WINDOW_MANAGER=""
WINDOW_PROGRAM=""
cleanup() {
  [ -z "$WINDOW_PROGRAM" ] || kill -KILL "$WINDOW_PROGRAM" 2>/dev/null || true
  [ -z "$WINDOW_MANAGER" ] || kill "$WINDOW_MANAGER" 2>/dev/null || true
  [ -z "$SERVER" ] || kill "$SERVER" 2>/dev/null || true
  wait 2>/dev/null || true
  rm -rf "$WORK"
}
trap cleanup EXIT

bash "$ROOT/tools/make_demo_card.sh" "$CLI" "$DEMO"
mkdir -p "$DOCS"

# A screen of WIDTHxHEIGHT with a window manager that frames the window as a desktop does.
start_screen() {
  [ -z "$WINDOW_MANAGER" ] || kill "$WINDOW_MANAGER" 2>/dev/null || true
  [ -z "$SERVER" ] || kill "$SERVER" 2>/dev/null || true
  wait 2>/dev/null || true
  start_xvfb "$WORK" -screen 0 "$1x24" || { echo "screenshots.sh: Xvfb did not start" >&2; exit 1; }
  export DISPLAY=$XVFB_DISPLAY
  openbox --sm-disable >/dev/null 2>&1 &
  WINDOW_MANAGER=$!
  sleep 1
}

# The window's settings copy is thrown away, so it need not close the ordinary way.
stop_window_program() {
  kill "$WINDOW_PROGRAM" 2>/dev/null || true
  for _ in $(seq 50); do kill -0 "$WINDOW_PROGRAM" 2>/dev/null || break; sleep 0.1; done
  kill -KILL "$WINDOW_PROGRAM" 2>/dev/null || true
  wait "$WINDOW_PROGRAM" 2>/dev/null || true
  WINDOW_PROGRAM=""
}

shoot() {  # LANGUAGE-NUMBER SUFFIX SCALE
  local language=$1 suffix=$2 scale=$3 folder="$WORK/$2" main wizard known
  mkdir -p "$folder" "$WORK/run-$suffix"
  chmod 700 "$WORK/run-$suffix"
  cp "$VINTREL" "$folder/vintrel"
  [ ! -f "$SETTINGS" ] || cp "$SETTINGS" "$folder/vintrel.ini"
  settings_set "$folder/vintrel.ini" Cards Image1 "$DEMO"
  settings_set "$folder/vintrel.ini" Layout Language "$language"
  # The template's size, centred: the user's saved place may lie outside this screen.
  for key in Left Top Width Height; do settings_set "$folder/vintrel.ini" Layout "$key" -1; done
  settings_set "$folder/vintrel.ini" Layout Maximized 0

  # An instance lock of its own, so a window the user has open does not stop this one.
  XDG_RUNTIME_DIR="$WORK/run-$suffix" QT_QPA_PLATFORM=xcb QT_SCALE_FACTOR=$scale "$folder/vintrel" \
    >"$WORK/$suffix.log" 2>&1 &
  WINDOW_PROGRAM=$!
  main=$(wait_for_new_window "$WINDOW_PROGRAM") || { echo "screenshots.sh: no window ($suffix)" >&2; exit 1; }
  # Card discovery runs from a timer after the window shows; then the thumbnails are read.
  sleep "$SETTLE_SECONDS"
  import -window "$main" "$DOCS/main-window-$suffix.png"
  echo "$DOCS/main-window-$suffix.png"

  if [ -f "$ROOT/src/ui/CWizClock.h" ]; then
    known=$(visible_windows "$WINDOW_PROGRAM" | tr '\n' ' ')
    xdotool windowactivate --sync "$main" 2>/dev/null || xdotool windowfocus --sync "$main"
    xdotool key --window "$main" "${CREATE_CLOCK_KEYS[$language]}"
    # shellcheck disable=SC2086  # the known windows are separate arguments
    if wizard=$(wait_for_new_window "$WINDOW_PROGRAM" $known); then
      sleep 1
      import -window "$wizard" "$DOCS/clock-wizard-$suffix.png"
      echo "$DOCS/clock-wizard-$suffix.png"
    else
      echo "screenshots.sh: the clock wizard did not open ($suffix)" >&2
    fi
  fi
  stop_window_program
}

start_screen 1024x768
shoot 0 en 1
shoot 1 ru 1
start_screen 1600x1000
shoot 0 en-2x 2
shoot 1 ru-2x 2
