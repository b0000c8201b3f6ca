#!/usr/bin/env bash
# Starts the window after the build. On a machine without any card (no removable disk that
# vintrel-cli lists, no "Cards"/"Image1" in the settings file) it first makes the demo card image once
# and names it there as drive 1.
set -euo pipefail
ROOT=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
BUILD=${VINTREL_BUILD_DIR:-$ROOT/build}
source "$ROOT/tools/settings_file.sh"
source "$ROOT/tools/vintrel_paths.sh"
vintrel_check_programs

# Without any card the list holds the single item "Empty".
lists_a_card() { "$CLI" --settings "$SETTINGS" --lang en cards 2>/dev/null | grep -qv '^[* ] Empty$'; }

IMAGE1=$(settings_get "$SETTINGS" Cards Image1)
if [ "$IMAGE1" = "$DEMO" ] || { [ -z "$IMAGE1" ] && ! lists_a_card; }; then
  bash "$ROOT/tools/make_demo_card.sh" "$CLI" "$DEMO"
  settings_set "$SETTINGS" Cards Image1 "$DEMO"
fi

if [ -z "${DISPLAY:-}${WAYLAND_DISPLAY:-}${QT_QPA_PLATFORM:-}" ]; then
  echo "run.sh: no display; scripts/screenshots.sh shows the window under Xvfb instead" >&2
fi
exec "$VINTREL"
