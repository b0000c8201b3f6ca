#!/usr/bin/env bash
# The build's check of the core folders (cmake/CheckCoreIncludes.cmake): the tree as it is passes;
# a copy of it with a POSIX, a Qt and an FFmpeg include planted in core files fails, naming each
# planted line and nothing else; the same includes in the platform are no concern of the check.
# Usage: core_includes_test.sh SOURCE_DIR
set -uo pipefail
source_dir=$1
script=$source_dir/cmake/CheckCoreIncludes.cmake
folders=app,card,video,clock,codec,ops
status=0
problem() { echo "$*" >&2; status=1; }
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

check() {  # SRC_DIR: the check's output, failing when the check does
  cmake -DFOLDERS=$folders -DSOURCE="$1" -DSTAMP="$work/stamp" -P "$script" 2>&1
}

out=$(check "$source_dir/src") || problem "the tree fails its own check: $out"

cp -r "$source_dir/src" "$work/src"
sed -i '1i #include <sys/stat.h>' "$work/src/ops/ReadBack.cpp"
sed -i '1i #include <QString>' "$work/src/clock/CPicture.h"
sed -i '1i #  include <libavcodec/avcodec.h>' "$work/src/video/DvFrame.cpp"
sed -i '1i #include <unistd.h>' "$work/src/platform/CardLock.h"
if out=$(check "$work/src"); then
  problem "planted includes pass the check"
else
  for line in "ops/ReadBack.cpp: <sys/stat.h>" "clock/CPicture.h: <QString>" \
              "video/DvFrame.cpp: <libavcodec/avcodec.h>"; do
    grep -qF "$line" <<<"$out" || problem "the check does not name $line: $out"
  done
  # The planted file by name: the output may hold the checkout's own path, which may say "platform/".
  grep -qF "platform/CardLock.h" <<<"$out" && problem "the check names a platform file: $out"
  [ "$(grep -c ': <' <<<"$out")" -eq 3 ] || problem "the check names other lines too: $out"
fi
exit $status
