#!/usr/bin/env bash
# Builds the Debian package, checks what it holds with the desktop and AppStream validators, lintian and
# hardening-check, installs it with apt into a clean Debian 12 root and runs both programs from /usr/bin
# there: as root and as an ordinary user, the window under Xvfb. Needs root (debootstrap, chroot, mount).
# Usage: scripts/check-package.sh [BUILD_DIR]
# Without BUILD_DIR (as CI runs it) the package is built as on a new machine: in a fresh copy of the
# clean root, from a copy of the source tree, with scripts/setup.sh and then the package line of
# README.md as it stands there. With BUILD_DIR, cpack packages that configured build folder instead
# (quicker while working on the package).
# The minimal Debian 12 root is made once with debootstrap and kept, with apt's downloads, in
# $VINTREL_PACKAGE_CACHE (default /var/cache/vintrel-package-check); each run works in fresh copies
# of it. Delete that folder to start from nothing.
set -euo pipefail
ROOT=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
BUILD=""
[ $# -eq 0 ] || BUILD=$(cd "$1" && pwd)
source "$ROOT/tools/xvfb_window.sh"
CACHE=${VINTREL_PACKAGE_CACHE:-/var/cache/vintrel-package-check}
BASE=$CACHE/bookworm-minbase
USER_NAME=vintrel-user
BEGUN=$(date +%s%N)

say() { echo "check-package: $*"; }
# seconds SINCE: the time since SINCE (date +%s%N) in seconds with one decimal.
seconds() { local tenths=$((($(date +%s%N) - $1) / 100000000)); echo "$((tenths / 10)).$((tenths % 10))"; }
fail() { echo "check-package: FAILED: $*" >&2; exit 1; }
[ "$(id -u)" -eq 0 ] || fail "run as root (debootstrap and chroot need it)"
for tool in cpack dpkg-deb dpkg-shlibdeps fakeroot debootstrap desktop-file-validate appstreamcli lintian hardening-check \
  Xvfb xdotool git; do
  command -v "$tool" >/dev/null || fail "$tool is missing: run scripts/setup.sh"
done

WORK=$(mktemp -d /tmp/vintrel-package.XXXXXX)
TARGET=$WORK/root
MOUNTS=()
SERVER=""
WINDOW=""
cleanup() {
  [ -z "$WINDOW" ] || kill -KILL "$WINDOW" 2>/dev/null || true
  [ -z "$SERVER" ] || kill "$SERVER" 2>/dev/null || true
  wait 2>/dev/null || true
  local i
  for ((i = ${#MOUNTS[@]} - 1; i >= 0; i--)); do umount "${MOUNTS[i]}" 2>/dev/null || umount -l "${MOUNTS[i]}" || true; done
  rm -rf "$WORK"
}
trap cleanup EXIT

# 1. A clean Debian 12 root: made once, copied for every build and install.
mirror=$(awk '/^URIs:/ {print $2; exit}' /etc/apt/sources.list.d/debian.sources 2>/dev/null || true)
[ -n "$mirror" ] || mirror=$(awk '/^deb / {print $2; exit}' /etc/apt/sources.list 2>/dev/null || true)
[ -n "$mirror" ] || mirror=http://deb.debian.org/debian
mkdir -p "$CACHE/archives/partial"
exec 9>"$CACHE/lock"
flock 9  # one run at a time changes the cache
if [ ! -e "$BASE/.complete" ]; then
  say "making a minimal Debian 12 root in $BASE from $mirror (once)"
  rm -rf "$BASE"
  started=$(date +%s%N)
  debootstrap --variant=minbase --cache-dir="$CACHE/archives" bookworm "$BASE" "$mirror" >"$WORK/debootstrap.log" 2>&1 ||
    { tail -30 "$WORK/debootstrap.log" >&2; fail "debootstrap"; }
  # The machine's own sources (with its updates and security suites) where it has them.
  if [ -f /etc/apt/sources.list.d/debian.sources ]; then
    cp /etc/apt/sources.list.d/debian.sources "$BASE/etc/apt/sources.list.d/"
    rm -f "$BASE/etc/apt/sources.list"
  fi
  # No service of an installed package starts inside the root.
  printf '#!/bin/sh\nexit 101\n' >"$BASE/usr/sbin/policy-rc.d"
  chmod 755 "$BASE/usr/sbin/policy-rc.d"
  touch "$BASE/.complete"
  say "root made in $(seconds "$started") s"
fi

# fresh_root DIR: a copy of the clean root at DIR, with /proc and apt's shared downloads mounted.
# /proc for the programs' own path; no /sys, so nothing in the root can find the machine's disks.
fresh_root() {
  cp -a "$BASE" "$1"
  mount -t proc proc "$1/proc" || fail "mount /proc in $1"
  MOUNTS+=("$1/proc")
  mount --bind "$CACHE/archives" "$1/var/cache/apt/archives" || fail "mount apt's cache in $1"
  MOUNTS+=("$1/var/cache/apt/archives")
}
# chrooted DIR COMMAND...: COMMAND as root in the root at DIR, with a clean environment.
chrooted() { local dir=$1; shift; chroot "$dir" env -i PATH=/usr/sbin:/usr/bin:/sbin:/bin HOME=/root LANG=C.UTF-8 "$@"; }

# 2. The package.
version=$(sed -n 's/^ *project(Vintrel VERSION \([0-9.]*\).*/\1/p' "$ROOT/CMakeLists.txt")
[ -n "$version" ] || fail "no version in the project() line of CMakeLists.txt"
architecture=$(dpkg --print-architecture)
mkdir "$WORK/packages"
started=$(date +%s%N)
if [ -z "$BUILD" ]; then
  # The README's own line, from a copy of the files git keeps (a clean clone holds the same).
  line=$(grep -m 1 'cpack -G DEB' "$ROOT/README.md" | sed 's/^ *//')
  [[ $line == "bash scripts/setup.sh && "* ]] || fail "README.md has no package line that starts with the setup script"
  BUILDER=$WORK/build-root
  # What this machine's own setup has downloaded need not come from the mirror again.
  cp -n /var/cache/apt/archives/*.deb "$CACHE/archives/" 2>/dev/null || true
  fresh_root "$BUILDER"
  # The root is thrown away afterwards: dpkg need not sync every file it unpacks.
  echo force-unsafe-io >"$BUILDER/etc/dpkg/dpkg.cfg.d/vintrel-check-unsafe-io"
  mkdir "$BUILDER/project"
  (cd "$ROOT" && git ls-files -z --cached --others --exclude-standard | xargs -0 cp --parents -t "$BUILDER/project")
  say "building in a fresh Debian 12 root: $line"
  # A test build: its maintainer is this check, at a name reserved for addresses that never resolve.
  chrooted "$BUILDER" env DEBFULLNAME="Vintrel package check" DEBEMAIL=package-check@vintrel.invalid \
    bash -c "cd /project && $line" >"$WORK/build.log" 2>&1 ||
    { tail -60 "$WORK/build.log" >&2; fail "the README's package line in a fresh root"; }
  cp "$BUILDER"/project/build/*.deb "$WORK/packages/" 2>/dev/null || true
  say "built in the fresh root in $(seconds "$started") s" \
    "($(grep -c '^Setting up' "$WORK/build.log") packages installed by scripts/setup.sh)"
else
  [ -f "$BUILD/CMakeCache.txt" ] || fail "$BUILD is not a configured build folder"
  rm -f "$BUILD"/*.deb
  (cd "$BUILD" && cpack -G DEB >"$WORK/cpack.log" 2>&1) || { cat "$WORK/cpack.log" >&2; fail "cpack"; }
  cp "$BUILD"/*.deb "$WORK/packages/" 2>/dev/null || true
  say "cpack in $BUILD: $(seconds "$started") s"
fi
CLI_PACKAGE=$WORK/packages/vintrel-cli_${version}_$architecture.deb
WINDOW_PACKAGE=$WORK/packages/vintrel_${version}_$architecture.deb
for package in "$CLI_PACKAGE" "$WINDOW_PACKAGE"; do
  [ -f "$package" ] || fail "no $(basename "$package") was made: $(ls "$WORK/packages")"
  say "$(basename "$package"): $(stat -c %s "$package") bytes, $(dpkg-deb -f "$package" Installed-Size) KiB installed"
done

# 3. What they hold, and the validators on the installed files themselves.
# has_depends PACKAGE NAME...: every NAME is among the package's dependencies.
has_depends() {
  local depends name
  depends=$(dpkg-deb -f "$1" Depends)
  shift
  for name in "$@"; do
    [[ ", $depends," == *", $name"[\ ,]* ]] || fail "Depends lacks $name: $depends"
  done
}
has_depends "$CLI_PACKAGE" fonts-liberation2 libavcodec59 "libavfilter8 (>="
has_depends "$WINDOW_PACKAGE" "vintrel-cli (= $version)" fonts-liberation2 fonts-dejavu-core libqt6widgets6 libudev1 \
  "libavfilter8 (>="
# A headless machine needs no window system for the command line.
for name in libqt6gui6 libqt6widgets6 libgl1 libegl1 libopengl0; do
  [[ ", $(dpkg-deb -f "$CLI_PACKAGE" Depends)," != *", $name"[\ ,]* ]] || fail "vintrel-cli depends on $name"
done
# holds PACKAGE FILE...: the package has every FILE, and nothing outside /usr/bin and /usr/share.
holds() {
  local package=$1 contents=$WORK/contents/$(basename "$1" .deb) file unexpected
  shift
  mkdir -p "$contents"
  dpkg-deb -x "$package" "$contents"
  for file in "$@"; do [ -f "$contents/$file" ] || fail "$(basename "$package") lacks /$file"; done
  unexpected=$(cd "$contents" && find . -type f | grep -v -e '^./usr/bin/' -e '^./usr/share/' || true)
  [ -z "$unexpected" ] || fail "$(basename "$package") has files outside /usr/bin and /usr/share: $unexpected"
}
holds "$CLI_PACKAGE" usr/bin/vintrel-cli usr/share/man/man1/vintrel-cli.1.gz \
  usr/share/bash-completion/completions/vintrel-cli usr/share/doc/vintrel-cli/copyright usr/share/doc/vintrel-cli/changelog.gz
icons=()
for size in 16 32 48 64 128 256; do icons+=("usr/share/icons/hicolor/${size}x$size/apps/vintrel.png"); done
holds "$WINDOW_PACKAGE" usr/bin/vintrel usr/share/applications/vintrel.desktop usr/share/man/man1/vintrel.1.gz \
  usr/share/doc/vintrel/copyright usr/share/doc/vintrel/changelog.gz usr/share/icons/hicolor/scalable/apps/vintrel.svg \
  "${icons[@]}"
CLI_FILES=$WORK/contents/$(basename "$CLI_PACKAGE" .deb)
WINDOW_FILES=$WORK/contents/$(basename "$WINDOW_PACKAGE" .deb)
[ ! -e "$WINDOW_FILES/usr/bin/vintrel-cli" ] || fail "both packages hold vintrel-cli"
metainfo=("$WINDOW_FILES"/usr/share/metainfo/*.metainfo.xml)
[ -f "${metainfo[0]}" ] || fail "the window's package lacks /usr/share/metainfo/ID.metainfo.xml"
desktop-file-validate "$WINDOW_FILES/usr/share/applications/vintrel.desktop" || fail "desktop-file-validate"
appstreamcli validate --no-net "${metainfo[0]}" >"$WORK/appstream.log" 2>&1 || { cat "$WORK/appstream.log" >&2; fail "appstreamcli validate"; }
# Debian's own rules for packages, and the hardening of both programs as packaged (stripped).
lintian --info --fail-on error,warning "$CLI_PACKAGE" "$WINDOW_PACKAGE" >"$WORK/lintian.log" 2>&1 ||
  { cat "$WORK/lintian.log" >&2; fail "lintian (a build's maintainer is VINTREL_MAINTAINER, else DEBFULLNAME and DEBEMAIL)"; }
[ -z "$(grep -v '^running with root privileges' "$WORK/lintian.log")" ] || { cat "$WORK/lintian.log" >&2; fail "lintian: not clean"; }
# Debian 12's C start files carry no control-flow (IBT/SHSTK) mark, so no program linked there has one.
hardening-check --nocfprotection "$CLI_FILES/usr/bin/vintrel-cli" "$WINDOW_FILES/usr/bin/vintrel" >"$WORK/hardening.log" ||
  { cat "$WORK/hardening.log" >&2; fail "hardening-check"; }
say "contents, validators, lintian (no error or warning) and hardening-check: ok"

# 4. A clean Debian 12 root, vintrel-cli alone installed into it as a headless machine would.
started=$(date +%s%N)
fresh_root "$TARGET"
cp "$CLI_PACKAGE" "$WINDOW_PACKAGE" "$TARGET/tmp/"
in_root() { chrooted "$TARGET" "$@"; }
# apt_install LOG PACKAGE...: installs the package files of /tmp with apt, without recommended packages.
apt_install() {
  local log=$1
  shift
  in_root sh -c "cd /tmp && DEBIAN_FRONTEND=noninteractive apt-get install -y --no-install-recommends \
    -o Dpkg::Options::=--force-unsafe-io $*" >"$log" 2>&1 || { tail -40 "$log" >&2; fail "apt-get install $*"; }
}
in_root apt-get update -qq >"$WORK/apt.log" 2>&1 || { cat "$WORK/apt.log" >&2; fail "apt-get update in the root"; }
apt_install "$WORK/apt-cli.log" "./$(basename "$CLI_PACKAGE")"
pulled=$(sed -n 's/^Setting up \([^: ]*\).*/\1/p' "$WORK/apt-cli.log" | grep -vx vintrel-cli | sort)
size=$(sed -n 's/^After this operation, \(.*\) of additional disk space will be used\./\1/p' "$WORK/apt-cli.log")
say "vintrel-cli alone in a clean Debian 12 root: $(wc -l <<<"$pulled") packages besides itself, $size" \
  "(installed with apt in $(seconds "$started") s): $(tr '\n' ' ' <<<"$pulled")"
for name in libqt6gui6 libqt6widgets6 libgl1 libegl1 libgl1-mesa-dri; do
  ! in_root dpkg-query -W -f='${Status}' "$name" 2>/dev/null | grep -q "ok installed" || fail "vintrel-cli brought $name"
done

# 5. vintrel-cli from /usr/bin, as root.
[ "$(in_root vintrel-cli --version)" = "vintrel-cli $version" ] || fail "vintrel-cli --version in the root"
in_root vintrel-cli make-image /tmp/root-card.img 64M >/dev/null || fail "vintrel-cli make-image as root"
in_root test -d /root/.config/vintrel || fail "root's vintrel-cli did not take ~/.config/vintrel"
[ -z "$(ls "$TARGET"/usr/bin/vintrel.* 2>/dev/null)" ] || fail "a program wrote into /usr/bin: $(ls "$TARGET"/usr/bin/vintrel.*)"
completed=$(in_root bash -c 'source /usr/share/bash-completion/completions/vintrel-cli
  COMP_WORDS=(vintrel-cli write-); COMP_CWORD=1; _vintrel_cli; echo "${COMPREPLY[*]}"')
[ "$completed" = "write-clip write-clock" ] || fail "completion of 'vintrel-cli write-' gave '$completed'"

# 6. An ordinary user: vintrel-cli makes a card image and finds it through ~/.config/vintrel/vintrel.ini,
# converts a video, writes it with its title frame and draws that frame as PNG; then the window, closed
# by SIGTERM as at a logout, finds the same card there and keeps its place.
in_root useradd --create-home --shell /bin/bash "$USER_NAME"
AS_USER=(chroot --userspec="$USER_NAME:$USER_NAME" "$TARGET" env -i PATH=/usr/bin:/bin HOME="/home/$USER_NAME"
  USER="$USER_NAME" LANG=C.UTF-8)
card=/home/$USER_NAME/card.img
"${AS_USER[@]}" vintrel-cli make-image "$card" 1G >/dev/null || fail "vintrel-cli make-image as $USER_NAME"
"${AS_USER[@]}" vintrel-cli --image "$card" format --yes 2>/dev/null || fail "vintrel-cli format as $USER_NAME"
"${AS_USER[@]}" sh -c "mkdir -p ~/.config/vintrel && printf '[Cards]\nImage1=%s\n' '$card' >~/.config/vintrel/vintrel.ini"
info=$("${AS_USER[@]}" vintrel-cli info) || fail "vintrel-cli info on the card of ~/.config/vintrel/vintrel.ini: $info"
grep -qx "total_clusters 1308" <<<"$info" || fail "vintrel-cli info on the card of ~/.config/vintrel/vintrel.ini: $info"
# A phone-style video converted on the way in: the filter library, loaded only then, is installed too.
ffmpeg -nostdin -v error -y -f lavfi -i testsrc=size=640x360:rate=25 -f lavfi -i sine=sample_rate=44100 -t 0.2 \
  -c:v libx264 -preset ultrafast -pix_fmt yuv420p -c:a aac "$TARGET/home/$USER_NAME/trip.mp4" || fail "ffmpeg made no video"
in_root chown "$USER_NAME:$USER_NAME" "/home/$USER_NAME/trip.mp4"
"${AS_USER[@]}" vintrel-cli open-clip "/home/$USER_NAME/trip.mp4" --convert "/home/$USER_NAME/trip.dv" >"$WORK/convert.log" 2>&1 ||
  { cat "$WORK/convert.log" >&2; fail "vintrel-cli open-clip --convert as $USER_NAME"; }
grep -qx "frames 5" "$WORK/convert.log" || { cat "$WORK/convert.log" >&2; fail "the converted clip"; }
"${AS_USER[@]}" vintrel-cli write-clip 1 "/home/$USER_NAME/trip.dv" --yes >"$WORK/write.log" 2>&1 ||
  { cat "$WORK/write.log" >&2; fail "vintrel-cli write-clip as $USER_NAME"; }
"${AS_USER[@]}" vintrel-cli title-frame 1 "/home/$USER_NAME/title.png" 2>"$WORK/title.log" ||
  { cat "$WORK/title.log" >&2; fail "vintrel-cli title-frame as $USER_NAME"; }
[ "$(identify -format '%m %wx%h' "$TARGET/home/$USER_NAME/title.png")" = "PNG 720x576" ] || fail "the title frame's PNG"
say "vintrel-cli ran from /usr/bin as root and as $USER_NAME: card image, conversion, clip and title frame"

# 7. The window's package on top, and the window on the same card.
started=$(date +%s%N)
apt_install "$WORK/apt-window.log" "./$(basename "$WINDOW_PACKAGE")"
say "then vintrel: $(grep -c '^Setting up' "$WORK/apt-window.log") packages with it (apt, $(seconds "$started") s)"
[ "$(in_root vintrel --version)" = "vintrel $version" ] || fail "vintrel --version in the root"
start_xvfb "$WORK" || fail "Xvfb did not start"
display=$XVFB_DISPLAY
# The root shares the machine's network namespace, so the server's abstract socket reaches it.
# Started directly, so that $! is the window's own process (chroot and env replace themselves).
"${AS_USER[@]}" DISPLAY="$display" vintrel >"$WORK/window.log" 2>&1 &
WINDOW=$!
shown=""
for _ in $(seq 300); do
  shown=$(DISPLAY=$display xdotool search --onlyvisible --pid "$WINDOW" 2>/dev/null || true)
  [ -n "$shown" ] && break
  kill -0 "$WINDOW" 2>/dev/null || break
  sleep 0.2
done
[ -n "$shown" ] || { cat "$WORK/window.log" >&2; fail "the window did not show"; }
title=$(DISPLAY=$display xdotool getwindowname "$(head -n 1 <<<"$shown")")
kill -TERM "$WINDOW"
closed=0
wait "$WINDOW" || closed=$?
WINDOW=""
[ "$closed" -eq 0 ] || { cat "$WORK/window.log" >&2; fail "the window ended with status $closed on SIGTERM"; }
settings=$TARGET/home/$USER_NAME/.config/vintrel/vintrel.ini
grep -qx "Image1=$card" "$settings" && grep -q '^Width=' "$settings" ||
  { cat "$settings" >&2; fail "the window did not keep its place in ~/.config/vintrel/vintrel.ini"; }
[ -z "$(ls "$TARGET"/usr/bin/vintrel.* 2>/dev/null)" ] || fail "a program wrote into /usr/bin"
say "the window (\"$title\") ran from /usr/bin under Xvfb on the card of ~/.config/vintrel/vintrel.ini"

# 8. Both packages purged: nothing of theirs is left.
in_root env DEBIAN_FRONTEND=noninteractive apt-get purge -y -q vintrel vintrel-cli >"$WORK/purge.log" 2>&1 ||
  { tail -20 "$WORK/purge.log" >&2; fail "apt-get purge vintrel vintrel-cli"; }
for package in vintrel vintrel-cli; do
  ! in_root dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q "installed" || fail "$package is still known to dpkg"
done
left=$(cd "$TARGET" && find usr -name 'vintrel*' | sort)
[ -z "$left" ] || fail "left after purging: $left"
say "both packages purged, nothing of theirs left"
say "ok in $(seconds "$BEGUN") s"
