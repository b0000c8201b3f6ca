# shellcheck shell=bash
# Where a build's programs, their settings file and the demo card live; source it after setting ROOT
# (the source tree) and BUILD (the build folder). Sets VINTREL, CLI, SETTINGS and DEMO.

VINTREL="$BUILD/bin/vintrel"
CLI="$BUILD/bin/vintrel-cli"
if [ ! -x "$VINTREL" ] && [ -x "$BUILD/src/ui/vintrel" ]; then
  # Build folders from before the programs moved to bin/.
  VINTREL="$BUILD/src/ui/vintrel"
  CLI="$BUILD/src/cli/vintrel-cli"
fi

# The window's own rule: beside the program, or in the user's config folder when that is read-only.
SETTINGS="$(dirname "$VINTREL")/vintrel.ini"
if [ ! -e "$SETTINGS" ] && [ ! -w "$(dirname "$VINTREL")" ]; then
  SETTINGS=${XDG_CONFIG_HOME:-}
  [ "${SETTINGS:0:1}" = / ] || SETTINGS="$HOME/.config"
  SETTINGS="$SETTINGS/vintrel/vintrel.ini"
fi

# Where the window itself puts a demo card when it starts without any card.
DEMO=${XDG_DATA_HOME:-}
[ "${DEMO:0:1}" = / ] || DEMO="$HOME/.local/share"
DEMO="$DEMO/vintrel/demo-card.img"

# vintrel_check_programs: fails with a hint when the build has not made both programs.
vintrel_check_programs() {
  local program
  for program in "$VINTREL" "$CLI"; do
    [ -x "$program" ] || { echo "$(basename "$0"): $program is missing: build first (see README.md)" >&2; return 1; }
  done
}
