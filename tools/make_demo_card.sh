#!/usr/bin/env bash
# Makes the demo card image once: a 1 GiB image (sparse, but its clock area is written in full),
# formatted, with three generated clips in slots 0 (the clock background), 1 and 2, and a clock from
# generated hands at precision 60.
# Usage: make_demo_card.sh VINTREL_CLI IMAGE
# An image that already holds a clip is kept as it is. A new image appears at IMAGE only when
# complete, so an interrupted run leaves nothing half made.
set -euo pipefail
CLI=${1:?usage: make_demo_card.sh VINTREL_CLI IMAGE}
IMAGE=${2:?usage: make_demo_card.sh VINTREL_CLI IMAGE}
TOOLS=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)

WORK=$(mktemp -d "${TMPDIR:-/tmp}/vintrel-demo.XXXXXX")
PART="$IMAGE.part"
trap 'rm -rf "$WORK"; rm -f "$PART"' EXIT

# A settings file of its own: the user's clock options and cards stay untouched.
card() {  # IMAGE COMMAND...
  local image=$1
  shift
  if ! "$CLI" --image "$image" --settings "$WORK/vintrel.ini" --yes "$@" >"$WORK/cli.out" 2>&1; then
    echo "make_demo_card.sh: vintrel-cli $* failed:" >&2
    tail -n 5 "$WORK/cli.out" >&2
    return 1
  fi
}

# A demo card already filled is kept; an image without clips (an empty or cut-off earlier run) is made anew.
if [ -f "$IMAGE" ] && card "$IMAGE" info && grep -q '^slot [0-8] length [1-9]' "$WORK/cli.out"; then
  exit 0
fi

echo "Making the demo card $IMAGE (a few seconds) ..."
mkdir -p "$(dirname "$IMAGE")"
rm -f "$PART"
truncate -s 1G "$PART"
card "$PART" format
bash "$TOOLS/make_demo_clips.sh" "$WORK/clips"
card "$PART" write-clip 0 "$WORK/clips/Mandelbrot.dv"
card "$PART" write-clip 1 "$WORK/clips/Test card.dv"
card "$PART" write-clip 2 "$WORK/clips/Colour bars.dv"
bash "$TOOLS/make_clock_pictures.sh" "$WORK/pictures" tga
card "$PART" create-clock "$WORK/pictures/hour.tga" "$WORK/pictures/minute.tga" "$WORK/pictures/second.tga" \
  "$WORK/pictures/marker.tga" --precision 60
mv -f "$PART" "$IMAGE"
