# shellcheck shell=bash
# A private X server and the program's windows on it, for the scripts that drive the window; source it.

# start_xvfb WORK [OPTION...]: starts Xvfb on a free display (it names the number on descriptor 3),
# sets SERVER to its pid and XVFB_DISPLAY to ":N"; returns 1, with its log on stderr, when none came.
start_xvfb() {
  local work=$1
  shift
  Xvfb -displayfd 3 -screen 0 1024x768x24 -nolisten tcp "$@" 3>"$work/display" 2>"$work/xvfb.log" &
  SERVER=$!
  for _ in $(seq 50); do [ -s "$work/display" ] && break; sleep 0.1; done
  [ -s "$work/display" ] || { cat "$work/xvfb.log" >&2; return 1; }
  XVFB_DISPLAY=":$(head -n 1 "$work/display")"
}

# visible_windows PID: the ids of the program's mapped top-level windows.
visible_windows() { xdotool search --onlyvisible --pid "$1" 2>/dev/null || true; }

# wait_for_new_window PID KNOWN...: prints the first mapped window of PID not among KNOWN.
wait_for_new_window() {
  local pid=$1 window
  shift
  for _ in $(seq 100); do
    for window in $(visible_windows "$pid"); do
      case " $* " in *" $window "*) ;; *) echo "$window"; return 0 ;; esac
    done
    sleep 0.1
  done
  return 1
}
