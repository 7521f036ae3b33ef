# A private X display and session bus for the real window (sourced by
# tests/fenetre/fenetre.sh and scripts/mesurer-demarrage.sh). The caller sets
# $tmp first; these functions fill xvfb_pid, bus_pid, DISPLAY and adresse_bus,
# and nettoyer stops everything (prog_pid too) and removes $tmp.
xvfb_pid=""
prog_pid=""
bus_pid=""
nettoyer() {
  [ -n "$prog_pid" ] && kill "$prog_pid" 2>/dev/null && wait "$prog_pid" 2>/dev/null
  [ -n "$bus_pid" ] && kill "$bus_pid" 2>/dev/null
  [ -n "$xvfb_pid" ] && kill "$xvfb_pid" 2>/dev/null && wait "$xvfb_pid" 2>/dev/null
  rm -rf "$tmp"
}

# Xvfb picks a free display itself and writes its number on descriptor 3.
# The screen is WIDTHxHEIGHT when given (1440x900 by default).
# Fails (status 1) when no display came up; $tmp/xvfb.log says why.
demarrer_xvfb() {
  exec 3> "$tmp/affichage"
  Xvfb -displayfd 3 -screen 0 "${1:-1440x900}x24" -nolisten tcp -noreset >"$tmp/xvfb.log" 2>&1 &
  xvfb_pid=$!
  exec 3>&-
  for _ in $(seq 1 100); do
    [ -s "$tmp/affichage" ] && break
    sleep 0.1
  done
  local numero
  numero="$(tr -dc '0-9' < "$tmp/affichage")"
  [ -n "$numero" ] || return 1
  export DISPLAY=":$numero"
}

# A session bus of our own. Fails (status 1) when dbus-daemon would not start
# ($tmp/bus.log says why).
demarrer_bus() {
  local bus
  bus="$(dbus-daemon --session --fork --nopidfile --print-address=1 --print-pid=1 2>"$tmp/bus.log")" || return 1
  adresse_bus="$(printf '%s\n' "$bus" | sed -n 1p)"
  bus_pid="$(printf '%s\n' "$bus" | sed -n 2p)"
}
