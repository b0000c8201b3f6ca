#!/usr/bin/env bash
# Builds the libFuzzer targets with clang and runs each for SECONDS (default 20) from a seed corpus
# made with the real tools (ImageMagick, ffmpeg) and the project's own writers. Exits non-zero on a
# finding; the crashing input is left in fuzz/findings/ to be kept as a regression test.
set -euo pipefail
seconds=${1:-20}
root=$(cd "$(dirname "$0")/.." && pwd)
build=${FUZZ_BUILD:-$root/build-fuzz}
work=${FUZZ_WORK:-$build/fuzz-work}
mapfile -t targets < <(awk '/^fuzz_/ { print $1 }' "$root/fuzz/targets")

command -v clang++ >/dev/null || { echo "run-fuzzers: clang++ not installed, skipped"; exit 0; }
CC=clang CXX=clang++ cmake -S "$root" -B "$build" -DVINTREL_BUILD_FUZZ=ON -DVINTREL_BUILD_TESTS=OFF \
  -DVINTREL_BUILD_BENCH=OFF -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build "$build" -j"$(nproc)" --target "${targets[@]}" >/dev/null

seeds() {  # target corpus-folder
  local corpus=$2
  mkdir -p "$corpus"
  # Committed seeds (real encoded records and the like) always join the corpus.
  [ -d "$root/fuzz/seeds/$1" ] && cp -n "$root/fuzz/seeds/$1"/* "$corpus"/
  [ -n "$(ls -A "$corpus")" ] && return 0
  case $1 in
    fuzz_directory|fuzz_clip_info) head -c 516 /dev/zero >"$corpus/zero" ;;
    fuzz_bmp|fuzz_bmp_pair)
      convert -size 8x6 gradient:red-blue -type TrueColor "BMP3:$corpus/g24.bmp"
      convert -size 8x6 gradient:red-blue -alpha on -channel A -evaluate set 50% "BMP:$corpus/g32.bmp"
      convert -size 8x6 gradient:red-blue -define bmp:subtype=RGB565 "BMP:$corpus/g16.bmp" 2>/dev/null || true
      convert -size 8x6 gradient:red-blue -flip -type TrueColor "BMP3:$corpus/flip.bmp"
      if [ "$1" = fuzz_bmp_pair ]; then
        for f in "$corpus"/*.bmp; do cat "$f" "$f" >"$f.pair"; rm "$f"; done
      fi ;;
    fuzz_tga)
      convert -size 8x6 gradient:red-blue "$corpus/plain.tga"
      convert -size 8x6 gradient:red-blue -compress RLE "$corpus/rle.tga" ;;
    fuzz_clock_record) head -c 20480 /dev/zero | tr '\0' '\377' >"$corpus/empty" ;;
    fuzz_settings) printf '[General]\nFile=/tmp/a.dv\n[Layout]\nLeft=10\nWidth=abc\n' >"$corpus/basic.ini" ;;
    fuzz_avi)
      ffmpeg -loglevel error -f lavfi -i testsrc=size=720x576:rate=25 -f lavfi -i anullsrc=r=48000:cl=stereo \
        -t 0.12 -c:v dvvideo -pix_fmt yuv420p -c:a pcm_s16le -vtag dvsd "$corpus/type2.avi" ;;
  esac
}

max_len() {
  case $1 in
    fuzz_clock_record) echo 20480 ;;
    fuzz_avi) echo 600000 ;;
    fuzz_card_file) echo 400000 ;;
    # Large enough for a run-length stream that fills a picture of a hundred megabytes.
    fuzz_bmp|fuzz_bmp_pair|fuzz_tga) echo 1048576 ;;
    *) echo 4096 ;;
  esac
}

# No sound reader of an input of max_len bytes needs a single block this large (a 1 MB run-length TGA
# fills at most about 110 MB of pixels), so one is a finding: a size trusted before it was checked.
malloc_limit() {
  case $1 in fuzz_bmp|fuzz_bmp_pair|fuzz_tga) echo 512 ;; *) echo 2048 ;; esac
}

status=0
mkdir -p "$root/fuzz/findings"
for target in "${targets[@]}"; do
  corpus="$work/corpus/$target"
  seeds "$target" "$corpus"
  log="$work/$target.log"
  # Records, pictures and AVI files are larger than libFuzzer's default input length.
  if "$build/fuzz/$target" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 -malloc_limit_mb=$(malloc_limit "$target") \
       -max_len=$(max_len "$target") \
       -artifact_prefix="$root/fuzz/findings/$target-" "$corpus" >"$log" 2>&1; then
    echo "$target: $(grep -E '^#[0-9]+.*(DONE|pulse)' "$log" | tail -1)"
  else
    echo "$target: FINDING"; tail -30 "$log"; status=1
  fi
done
exit $status
