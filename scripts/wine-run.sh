# A Wine prefix of the run's own, removed at the end, with one COM port for
# the Linux emulator (sourced by the Windows scripts):
#   new_wine_run NAME   makes $run (a temporary folder named after NAME),
#                       sets WINEPREFIX and XDG_RUNTIME_DIR inside it,
#                       $link (where the emulator registers its port) and
#                       $com (the COM port mapped to it), and ends the
#                       run's processes ($pids), Wine and the folder on exit.
# The emulator registers its port in a folder of this run only, so the link
# Wine follows is stable across emulators: each new one re-points it.
new_wine_run() {
  run=$(mktemp -d "${TMPDIR:-/tmp}/$1.XXXXXX")
  export WINEPREFIX=$run/prefix WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="
  unset WAYLAND_DISPLAY
  export XDG_RUNTIME_DIR=$run/runtime
  mkdir -m 700 -p "$XDG_RUNTIME_DIR"
  link=$XDG_RUNTIME_DIR/lcdpic/ports/lcdpic-board
  com=COM5
  pids=()
  trap end_wine_run EXIT
}

end_wine_run() {
  for pid in "${pids[@]}"; do kill "$pid" 2>/dev/null || true; done
  wineserver -k 2>/dev/null || true
  wineserver -w 2>/dev/null || true
  rm -rf "$run"
}

# One server for the whole run, warmed up just before the tests, its chatter
# (a hang-up makes it dump its objects) kept out of the logs; then $com must
# lead to the emulator's port.
start_wine_server() {
  wineserver -p </dev/null >/dev/null 2>"$run/wineserver.log"
  wine wineboot </dev/null >/dev/null 2>&1
  local mapped
  mapped=$(readlink "$WINEPREFIX/dosdevices/${com,,}" || true)
  if [ "$mapped" != "$link" ]; then
    echo "FAIL: $com is mapped to '$mapped', not to the emulator's port" >&2
    exit 1
  fi
}

failures=0
check() {  # check NAME COMMAND...: runs COMMAND, counts a failure
  local name=$1; shift
  if "$@"; then echo "ok   $name"; else echo "FAIL $name"; failures=$((failures + 1)); fi
}
