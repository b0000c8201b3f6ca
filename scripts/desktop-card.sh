#!/usr/bin/env bash
# The window as an ordinary user on a desktop: under Xvfb, as the user nobody, with the real system
# bus, polkitd, udevd and udisksd of tests/desktop/desktop-stack.sh and a polkit rule that allows the
# disk service's actions on a loop device that udev presents as an SD card reader. The window lists
# the card, opens a clip and writes it to slot 1; the screenshot is docs/desktop-card.png, and the
# clip read back through the command line must equal the file. Needs root (daemons, loop device).
set -euo pipefail
ROOT=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
BUILD=${VINTREL_BUILD_DIR:-$ROOT/build}
DOCS=${VINTREL_DOCS_DIR:-$ROOT/docs}
STACK="$ROOT/tests/desktop/desktop-stack.sh"
source "$ROOT/tools/xvfb_window.sh"
[ "$(id -u)" -eq 0 ] || { echo "desktop-card.sh: run as root (it starts the daemons)" >&2; exit 1; }
for tool in Xvfb xdotool import ffmpeg; do
  command -v "$tool" >/dev/null || { echo "desktop-card.sh: $tool is missing: run scripts/setup.sh" >&2; exit 1; }
done

WORK=$(mktemp -d /tmp/vintrel-desktop-XXXXXX)
chmod 755 "$WORK"
SERVER=""
WINDOW_PROGRAM=""
cleanup() {
  [ -z "$WINDOW_PROGRAM" ] || kill -KILL "$WINDOW_PROGRAM" 2>/dev/null || true
  [ -z "$SERVER" ] || kill "$SERVER" 2>/dev/null || true
  wait 2>/dev/null || true
  bash "$STACK" stop "$WORK" || true
  rm -rf "$WORK"
}
trap cleanup EXIT

step() { echo "desktop-card.sh: $*"; }

started=$(bash "$STACK" start "$WORK" 1024)
DEVICE=$(sed -n 's/^DEVICE=//p' <<<"$started")
BUS=$(sed -n 's/^BUS=//p' <<<"$started")
bash "$STACK" rule "$WORK" yes
step "card $DEVICE, system bus $BUS, polkit allows nobody the disk service on it"

mkdir -p "$WORK/app" "$WORK/home" "$WORK/run"
cp "$BUILD/bin/vintrel" "$BUILD/bin/vintrel-cli" "$WORK/app/"
chown nobody "$WORK/app" "$WORK/home" "$WORK/run"
chmod 700 "$WORK/run"
cat >"$WORK/app/vintrel.ini" <<INI
[Cards]
Image1=$DEVICE
[Layout]
Language=0
INI
chown nobody "$WORK/app/vintrel.ini"
ffmpeg -v error -y -f lavfi -i testsrc=size=720x576:rate=25 -f lavfi -i anullsrc=r=48000:cl=stereo \
  -t 2s -target pal-dv "$WORK/clip.dv"
chmod 644 "$WORK/clip.dv"

as_nobody() {
  setpriv --reuid=nobody --regid=nogroup --clear-groups env DBUS_SYSTEM_BUS_ADDRESS="$BUS" HOME="$WORK/home" XDG_RUNTIME_DIR="$WORK/run" "$@"
}
step "format the card through the command line, as nobody"
as_nobody "$WORK/app/vintrel-cli" --yes format

# -ac: the window runs as nobody.
start_xvfb "$WORK" -ac || { echo "desktop-card.sh: Xvfb did not start" >&2; exit 1; }
export DISPLAY=$XVFB_DISPLAY
keys() {  # keys WINDOW KEY...: the keys into the window, as a keyboard user presses them
  local window=$1
  shift
  xdotool windowfocus --sync "$window" 2>/dev/null || true
  # Through the X test extension to the focused window: events sent to a window come with a long
  # press that the window reads as a repeated key.
  xdotool key "$@"
}
answer() {  # answer WINDOW-PID KNOWN...: the next new window gets Return (its default button or file name)
  local box
  box=$(wait_for_new_window "$@") || {
    echo "desktop-card.sh: no dialog came" >&2
    exit 1
  }
  sleep 0.5
  xdotool windowactivate --sync "$box" 2>/dev/null || true
  echo "$box"
}

step "start the window as nobody (DISPLAY=$DISPLAY, QT_QPA_PLATFORM=xcb)"
# exec: the background job is then the window itself, whose pid names its windows.
(cd "$WORK" && exec setpriv --reuid=nobody --regid=nogroup --clear-groups env DBUS_SYSTEM_BUS_ADDRESS="$BUS" HOME="$WORK/home" \
  XDG_RUNTIME_DIR="$WORK/run" DISPLAY="$DISPLAY" QT_QPA_PLATFORM=xcb "$WORK/app/vintrel" >"$WORK/window.log" 2>&1) &
WINDOW_PROGRAM=$!
main=$(wait_for_new_window "$WINDOW_PROGRAM") || { echo "desktop-card.sh: no window" >&2; cat "$WORK/window.log" >&2; exit 1; }
sleep 3
step "Open clip (Alt+O), type the clip's path"
keys "$main" alt+o
dialog=$(answer "$WINDOW_PROGRAM" "$main")
# The dialog opens in the window's working folder; a short name keeps the completer out of the way.
xdotool type --delay 50 "clip.dv"
# The first Return may only close the completer's list.
xdotool key Return
sleep 1
if visible_windows "$WINDOW_PROGRAM" | grep -qx "$dialog"; then xdotool key Return; fi
sleep 2
step "select slot 01 (Alt+S to the clips, Home, Right), Write clip -> (Alt+W; an empty slot is written without a question)"
keys "$main" alt+s Home Right
sleep 1
keys "$main" alt+w
answer "$WINDOW_PROGRAM" "$main" "$dialog" >/dev/null
step "the completion box came; close it"
xdotool key Return
sleep 2
mkdir -p "$DOCS"
import -window "$main" "$DOCS/desktop-card.png"
step "screenshot $DOCS/desktop-card.png"
kill "$WINDOW_PROGRAM"; wait "$WINDOW_PROGRAM" 2>/dev/null || true; WINDOW_PROGRAM=""

step "read slot 1 back through the command line and compare"
as_nobody "$WORK/app/vintrel-cli" --yes read-clip 1 "$WORK/home/back.dv"
cmp "$WORK/clip.dv" "$WORK/home/back.dv"
step "the clip on the card equals the file, byte for byte"
grep -i "disk service\|open disk" "$WORK/app/vintrel.log" 2>/dev/null | head -5 || true
