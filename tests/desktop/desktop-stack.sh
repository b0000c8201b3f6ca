#!/usr/bin/env bash
# Starts and stops a private desktop storage stack for one test: a system bus of its own, polkitd,
# udevd and udisksd, and a loop device over a sparse image that udev presents as an SD card reader.
#   desktop-stack.sh start DIR SIZE_MB [system] [other] [emulated PROGRAM OPTIONS]
#                                        prints "DEVICE=/dev/loopN" and "BUS=unix:path=..." on success.
#                                        system: udisks is told the reader is a system disk.
#                                        other: a second loop device that is no card ("OTHER=/dev/loopM").
#                                        emulated: the card is the file that PROGRAM (the emulated card,
#                                        tests/emulated) serves from the image, with its -o OPTIONS
#                                        (for example rate=20000000); "CONTROL=PATH" names its control file.
#   desktop-stack.sh stop DIR            undoes everything start did (safe to call twice)
#   desktop-stack.sh rule DIR RESULT     polkit answers RESULT (yes, no, auth_self; none removes the rule)
# Everything started is recorded in DIR so that stop finds it even after a failed start.
set -uo pipefail
command=$1
dir=$2

log() { echo "desktop-stack: $*" >&2; }

wait_for() {  # wait_for SECONDS COMMAND...: polls until the command succeeds
  local limit=$(( $1 * 10 )); shift
  for ((i = 0; i < limit; ++i)); do "$@" >/dev/null 2>&1 && return 0; sleep 0.1; done
  return 1
}

bus_has() {
  DBUS_SYSTEM_BUS_ADDRESS="unix:path=$dir/system_bus_socket" dbus-send --system --print-reply \
    --dest=org.freedesktop.DBus /org/freedesktop/DBus org.freedesktop.DBus.NameHasOwner string:"$1" \
    | grep -q "boolean true"
}

udisks_knows() {  # the loop device has a block object whose drive is set
  local name=${1#/dev/}
  DBUS_SYSTEM_BUS_ADDRESS="unix:path=$dir/system_bus_socket" dbus-send --system --print-reply \
    --dest=org.freedesktop.UDisks2 /org/freedesktop/UDisks2/block_devices/"$name" \
    org.freedesktop.DBus.Properties.Get string:org.freedesktop.UDisks2.Block string:Drive \
    | grep -q "drives/"
}

start_daemon() {  # start_daemon NAME COMMAND...: runs it in the background, pid in DIR/NAME.pid
  local name=$1; shift
  "$@" >"$dir/$name.log" 2>&1 &
  echo $! >"$dir/$name.pid"
}

gone() {  # the process has ended (a zombie that init has not reaped yet counts as ended)
  [ ! -e "/proc/$1" ] || [ "$(awk '{print $3}' "/proc/$1/stat" 2>/dev/null)" = Z ]
}

# The rule file names the test's folder, so that a file a crashed test left behind is recognised.
rule_file() { echo "/etc/polkit-1/rules.d/10-vintrel-test-$(basename "$dir").rules"; }

remove_stale_rules() {
  local file folder
  for file in /etc/polkit-1/rules.d/10-vintrel-test-*.rules; do
    [ -e "$file" ] || continue
    folder=${file#/etc/polkit-1/rules.d/10-vintrel-test-}
    [ -d "/tmp/${folder%.rules}" ] || rm -f "$file"
  done
}

case $command in
start)
  size=${3:-64}
  shift 3 2>/dev/null || shift $#
  system=0 other=0 emulator="" emulated_options=""
  while [ $# -gt 0 ]; do
    case $1 in
      system) system=1 ;;
      other) other=1 ;;
      emulated) emulator=$2; emulated_options=$3; shift 2 ;;
    esac
    shift
  done
  for tool in dbus-daemon /usr/lib/polkit-1/polkitd /lib/systemd/systemd-udevd /usr/libexec/udisks2/udisksd losetup; do
    command -v "$tool" >/dev/null || { log "missing $tool"; exit 2; }
  done
  [ -e /dev/loop-control ] || { log "no loop device support"; exit 2; }
  # One stack on the machine at a time: udevd sees every device event, and udisks' state folders are
  # shared. The holder's child keeps the lock until stop ends it (or half an hour passes).
  start_daemon stacklock flock -o -x /run/vintrel-desktop-stack.lock -c "touch '$dir/stack-locked'; exec sleep 1800"
  wait_for 1200 test -e "$dir/stack-locked" || { log "another desktop stack holds the machine"; exit 1; }
  remove_stale_rules
  sed -e '/<user>/d' -e '/<fork\/>/d' -e '/<pidfile>/d' -e '/<syslog\/>/d' -e '/<servicehelper>/d' \
      -e '/<standard_system_servicedirs\/>/d' \
      -e "s|<listen>.*</listen>|<listen>unix:path=$dir/system_bus_socket</listen>|" \
      -e 's|<includedir>system.d</includedir>|<includedir>/usr/share/dbus-1/system.d</includedir>|' \
      /usr/share/dbus-1/system.conf >"$dir/bus.conf"
  start_daemon dbus dbus-daemon --config-file="$dir/bus.conf" --nofork
  wait_for 10 test -S "$dir/system_bus_socket" || { log "bus did not start"; exit 1; }
  export DBUS_SYSTEM_BUS_ADDRESS="unix:path=$dir/system_bus_socket"
  start_daemon polkitd /usr/lib/polkit-1/polkitd --no-debug
  wait_for 10 bus_has org.freedesktop.PolicyKit1 || { log "polkitd did not start"; exit 1; }
  truncate -s "${size}M" "$dir/card.img"
  chmod 0644 "$dir/card.img"
  backing=$dir/card.img
  if [ -n "$emulator" ]; then
    command -v fusermount3 >/dev/null && [ -e /dev/fuse ] || { log "no FUSE here"; exit 2; }
    mkdir -p "$dir/card-mount"
    start_daemon emulated "$emulator" "$dir/card-mount" -f -o "allow_other,image=$dir/card.img${emulated_options:+,$emulated_options}"
    wait_for 10 test -e "$dir/card-mount/control" || { log "the emulated card did not start"; exit 1; }
    backing=$dir/card-mount/card
  fi
  # Over the emulated card the loop device passes requests straight on (direct I/O), several at a
  # time, as a card reader queues them; buffered, it would leave the card idle between requests.
  direct=off
  [ -n "$emulator" ] && direct=on
  device=$(losetup --direct-io=$direct --find --show "$backing") || { log "losetup failed"; exit 2; }
  echo "$device" >"$dir/loop"
  # A read-only flag that an earlier user of this loop device left behind does not belong to this card.
  blockdev --setrw "$device"
  name=${device#/dev/}
  [ -d /run/udev ] || touch "$dir/made-run-udev"
  mkdir -p /run/udev/rules.d
  cat >"/run/udev/rules.d/99-vintrel-test-$name.rules" <<RULE
KERNEL=="$name", ATTR{loop/backing_file}=="$backing", ENV{UDISKS_SYSTEM}="$system", ENV{ID_DRIVE_FLASH_SD}="1", ENV{ID_DRIVE_MEDIA_FLASH_SD}="1", ENV{ID_VENDOR}="Vintrel", ENV{ID_MODEL}="Test Reader", ENV{ID_SERIAL}="Vintrel_Test_Reader_$name"
RULE
  start_daemon udevd /lib/systemd/systemd-udevd
  wait_for 10 udevadm control --ping || { log "udevd did not start"; exit 1; }
  if [ "$other" = 1 ]; then
    truncate -s 16M "$dir/other.img"
    losetup --find --show "$dir/other.img" >"$dir/other-loop" || { log "losetup failed"; exit 2; }
  fi
  udevadm trigger --action=add --settle "/sys/block/$name"
  start_daemon udisksd /usr/libexec/udisks2/udisksd --no-debug
  wait_for 20 bus_has org.freedesktop.UDisks2 || { log "udisksd did not start"; exit 1; }
  wait_for 20 udisks_knows "$device" || { log "udisks does not see $device as a drive"; exit 1; }
  echo "DEVICE=$device"
  echo "BUS=$DBUS_SYSTEM_BUS_ADDRESS"
  if [ -s "$dir/other-loop" ]; then echo "OTHER=$(cat "$dir/other-loop")"; fi
  if [ -n "$emulator" ]; then echo "CONTROL=$dir/card-mount/control"; fi
  ;;
rule)
  result=$3
  file=$(rule_file)
  if [ "$result" = none ]; then rm -f "$file"; else
    cat >"$file" <<RULE
polkit.addRule(function(action, subject) {
  if (action.id.indexOf("org.freedesktop.udisks2.") == 0 && subject.user == "nobody" &&
      action.lookup("device") == "$(cat "$dir/loop")")
    return polkit.Result.${result^^};
});
RULE
  fi
  # polkitd rereads its rules when the folder changes; give it a moment.
  sleep 0.5
  ;;
stop)
  rm -f "$(rule_file)"
  device=$(cat "$dir/loop" 2>/dev/null || true)
  if [ -n "$device" ]; then
    name=${device#/dev/}
    # Unmount whatever the test mounted on the card.
    findmnt -rn -S "$device" -o TARGET | while read -r target; do umount "$target" 2>/dev/null; done
  fi
  for daemon in udisksd udevd polkitd dbus; do
    pid=$(cat "$dir/$daemon.pid" 2>/dev/null || true)
    [ -n "$pid" ] || continue
    kill "$pid" 2>/dev/null
    wait_for 5 gone "$pid" || kill -9 "$pid" 2>/dev/null
    rm -f "$dir/$daemon.pid"
  done
  if [ -n "$device" ]; then
    rm -f "/run/udev/rules.d/99-vintrel-test-$name.rules"
    # A read-only flag a test set would stay with the loop device for its next user.
    blockdev --setrw "$device" 2>/dev/null
    losetup -d "$device" 2>/dev/null
    rm -f "$dir/loop"
  fi
  if [ -s "$dir/other-loop" ]; then
    losetup -d "$(cat "$dir/other-loop")" 2>/dev/null
    rm -f "$dir/other-loop"
  fi
  if [ -d "$dir/card-mount" ]; then
    # The loop device lets go of the served file at its last close; a lazy unmount covers a holder
    # that has not closed yet.
    fusermount3 -u "$dir/card-mount" 2>/dev/null || umount -l "$dir/card-mount" 2>/dev/null
    pid=$(cat "$dir/emulated.pid" 2>/dev/null || true)
    if [ -n "$pid" ]; then
      wait_for 5 gone "$pid" || kill -9 "$pid" 2>/dev/null
      rm -f "$dir/emulated.pid"
    fi
  fi
  rm -rf /run/udisks2 /var/lib/udisks2/*
  [ -e "$dir/made-run-udev" ] && rm -rf /run/udev "$dir/made-run-udev"
  pid=$(cat "$dir/stacklock.pid" 2>/dev/null || true)
  if [ -n "$pid" ]; then
    # Ending the holder's child lets flock end and release the lock (also while it still waits).
    pkill -P "$pid" 2>/dev/null
    kill "$pid" 2>/dev/null
    rm -f "$dir/stacklock.pid" "$dir/stack-locked"
  fi
  exit 0
  ;;
esac
