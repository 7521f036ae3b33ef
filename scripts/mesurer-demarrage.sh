#!/usr/bin/env bash
# Cold start of the window: from the start of the process to the page's
# first-render report ("Interface affichée" on stderr), under Xvfb with a
# private session bus and a fresh user each run.
#   scripts/mesurer-demarrage.sh [BUILD_DIR] [STORE_FILE] [RUNS]
# STORE_FILE (optional) is copied into the data folder first; the large shop
# is made by `BUILD_DIR/kobel_bench --generer-grande=FILE`. Prints each run
# in ms, then the median.
set -uo pipefail

racine="$(cd "$(dirname "$0")/.." && pwd)"
build="${1:-$racine/build}"
magasin="${2:-}"
essais="${3:-3}"
programme="$build/kobel-durim"
id_application="com.zambukoli.kobeldurim"

tmp="$(mktemp -d "${TMPDIR:-/tmp}/kobel-demarrage-XXXXXX")"
. "$racine/tests/fenetre/affichage.sh"
trap nettoyer EXIT

[ -x "$programme" ] || { echo "programme introuvable : $programme" >&2; exit 1; }
demarrer_xvfb || { echo "Xvfb n'a pas démarré : $(cat "$tmp/xvfb.log")" >&2; exit 1; }
demarrer_bus || { echo "dbus-daemon n'a pas démarré : $(cat "$tmp/bus.log")" >&2; exit 1; }

mesures=()
for n in $(seq 1 "$essais"); do
  home="$tmp/home-$n"
  mkdir -p "$home/.config" "$home/.local/share/$id_application" "$home/.cache" "$home/Documents" "$tmp/run-$n" "$tmp/t-$n"
  chmod 700 "$tmp/run-$n" "$home/.local/share/$id_application"
  [ -n "$magasin" ] && cp "$magasin" "$home/.local/share/$id_application/kobel-durim.sqlite3"
  sync
  debut=$(date +%s%N)
  env -i PATH="/usr/bin:/bin" LANG=C.UTF-8 TZ=Africa/Niamey DISPLAY="$DISPLAY" HOME="$home" \
    XDG_CONFIG_HOME="$home/.config" XDG_DATA_HOME="$home/.local/share" XDG_CACHE_HOME="$home/.cache" \
    XDG_RUNTIME_DIR="$tmp/run-$n" TMPDIR="$tmp/t-$n" DBUS_SESSION_BUS_ADDRESS="$adresse_bus" \
    "$programme" >"$tmp/sortie-$n" 2>"$tmp/erreurs-$n" &
  prog_pid=$!
  limite=$((SECONDS + 60))
  until grep -q "Interface affichée" "$tmp/erreurs-$n" 2>/dev/null; do
    if ! kill -0 "$prog_pid" 2>/dev/null || ((SECONDS > limite)); then
      echo "le programme n'a pas affiché l'interface :" >&2
      tail -n 20 "$tmp/erreurs-$n" >&2
      exit 1
    fi
    sleep 0.005
  done
  fin=$(date +%s%N); [ -n "${KOBEL_TRACE:-}" ] && grep TMP "$tmp/erreurs-$n" >&2
  mesures+=($(((fin - debut) / 1000000)))
  echo "essai $n : ${mesures[-1]} ms"
  kill "$prog_pid" 2>/dev/null
  wait "$prog_pid" 2>/dev/null
  prog_pid=""
  sleep 1
done
printf '%s\n' "${mesures[@]}" | sort -n | awk '{v[NR]=$1} END {printf "médiane : %d ms\n", v[int((NR+1)/2)]}'
