#!/usr/bin/env bash
# Installs every Debian 12 package Vintrel needs to build, run and test. Idempotent, non-interactive.
set -euo pipefail
PACKAGES=(
  build-essential cmake pkg-config git
  libgtest-dev libgmock-dev libbenchmark-dev
  qt6-base-dev qt6-base-dev-tools libgl-dev
  # Qt's Russian texts for the buttons of the wizard, the message boxes and the file dialogs.
  qt6-translations-l10n
  libavformat-dev libavcodec-dev libswscale-dev libavutil-dev
  # Converting any video file to PAL DV: filter graphs and sound resampling.
  libavfilter-dev libswresample-dev
  libudev-dev
  # Card descriptions are TOML files.
  libtomlplusplus-dev
  # Cards for ordinary desktop users: the disk service and its password prompt on a terminal, and
  # the daemons the desktop tests start for themselves on a loop device.
  libpolkit-agent-1-dev udisks2 udev dbus polkitd e2fsprogs util-linux mount tmux
  # The emulated card of the desktop tests: a FUSE program serving a card image at a card's pace.
  libfuse3-dev fuse3
  # The dialog font is DejaVu Sans (Liberation Sans where it is missing); title frames draw in
  # Liberation Sans, which stands in for Arial.
  fonts-dejavu-core fonts-liberation2 fontconfig
  # Title frames are drawn, and vintrel-cli writes its PNG files, without Qt's GUI: fonts found by
  # fontconfig, shaped by HarfBuzz and drawn by FreeType; PNG files by libpng.
  libfontconfig-dev libfreetype-dev libharfbuzz-dev libpng-dev
  ffmpeg imagemagick
  # The icon's PNG sizes, rendered from its SVG at build time.
  librsvg2-bin
  clang libclang-rt-14-dev
  # Screenshots of the window under a virtual X server; xdotool presses its buttons; openbox frames
  # and places the window as a desktop does, for the tests of where it opens on small screens.
  xvfb xauth xdotool openbox
  # The tests that run the window under Xvfb read its pixels and close it through X directly, and
  # count its disk syncs with strace.
  libxcb1-dev strace
  # The Debian package (cpack, which asks file what each installed file is, and dpkg-shlibdeps), its
  # validators (lintian, hardening-check of devscripts) and manual page checks, and the clean Debian 12
  # root that scripts/check-package.sh builds and installs it in.
  dpkg-dev fakeroot file lintian devscripts debootstrap appstream desktop-file-utils man-db
)
missing=()
for package in "${PACKAGES[@]}"; do
  dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q "install ok installed" || missing+=("$package")
done
if [ ${#missing[@]} -gt 0 ]; then
  SUDO=""
  [ "$(id -u)" -eq 0 ] || SUDO="sudo"
  $SUDO env DEBIAN_FRONTEND=noninteractive apt-get update -qq
  $SUDO env DEBIAN_FRONTEND=noninteractive apt-get install -y -qq --no-install-recommends "${missing[@]}"
fi
