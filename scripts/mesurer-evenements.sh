#!/usr/bin/env bash
# One interface event, measured in the page the same way in the window and in
# Chromium on the development server (scripts/mesure-evenements.js: a click on
# the side bar opening the catalogue or the stocks screen, to the page
# patched), on the same store file; then the window's memory, stocks screen open.
#   scripts/mesurer-evenements.sh [BUILD_DIR] [STORE_FILE] [CLICKS] [PAUSE_MS]
# STORE_FILE (optional; the large shop: `BUILD_DIR/kobel_bench --generer-grande=FILE`)
# is copied into each data folder. Prints both lists of durations in ms and
# their medians (the first two clicks, first openings, are left out of them).
# KOBEL_ENV_FENETRE="VAR=value ..." adds variables to the window's environment.
set -uo pipefail

racine="$(cd "$(dirname "$0")/.." && pwd)"
build="${1:-$racine/build}"
magasin="${2:-}"
nombre="${3:-22}"
pause="${4:-1500}"
id_application="com.zambukoli.kobeldurim"

tmp="$(mktemp -d "${TMPDIR:-/tmp}/kobel-evenements-XXXXXX")"
. "$racine/tests/fenetre/affichage.sh"
trap nettoyer EXIT

sed -e "s/__NOMBRE__/$nombre/" -e "s/__PAUSE__/$pause/" "$racine/scripts/mesure-evenements.js" > "$tmp/mesure.js"

mediane() {
  node -e 'const d = JSON.parse(process.argv[1]).slice(2).sort((a, b) => a - b);
    console.log(d.length ? d[Math.floor((d.length - 1) / 2)] : "?")' "$1"
}

# ---- the window, under Xvfb
demarrer_xvfb || { echo "Xvfb n'a pas démarré : $(cat "$tmp/xvfb.log")" >&2; exit 1; }
demarrer_bus || { echo "dbus-daemon n'a pas démarré : $(cat "$tmp/bus.log")" >&2; exit 1; }
home="$tmp/home"
mkdir -p "$home/.config" "$home/.local/share/$id_application" "$home/.cache" "$home/Documents" "$tmp/run" "$tmp/t"
chmod 700 "$tmp/run" "$home/.local/share/$id_application"
[ -n "$magasin" ] && cp "$magasin" "$home/.local/share/$id_application/kobel-durim.sqlite3"
env -i PATH="/usr/bin:/bin" LANG=C.UTF-8 TZ=Africa/Niamey DISPLAY="$DISPLAY" HOME="$home" \
  XDG_CONFIG_HOME="$home/.config" XDG_DATA_HOME="$home/.local/share" XDG_CACHE_HOME="$home/.cache" \
  XDG_RUNTIME_DIR="$tmp/run" TMPDIR="$tmp/t" DBUS_SESSION_BUS_ADDRESS="$adresse_bus" KOBEL_MESURE="$tmp/mesure.js" \
  ${KOBEL_ENV_FENETRE:-} "$build/kobel-durim" >"$tmp/sortie" 2>"$tmp/erreurs" &
prog_pid=$!
limite=$((SECONDS + 120))
until grep -q "^Mesure : " "$tmp/erreurs" 2>/dev/null; do
  if ! kill -0 "$prog_pid" 2>/dev/null || ((SECONDS > limite)); then
    echo "la fenêtre n'a pas donné de mesure :" >&2
    tail -n 20 "$tmp/erreurs" >&2
    exit 1
  fi
  sleep 0.1
done
fenetre="$(sed -n 's/^Mesure : //p' "$tmp/erreurs" | head -n 1)"
# Memory of the window (its last click opened the stocks screen when CLICKS
# is even): proportional set size of the host and of every process under it.
descendants() {
  local p
  for p in $(ps -o pid= --ppid "$1"); do echo "$p"; descendants "$p"; done
}
sleep 1
total=0
for p in "$prog_pid" $(descendants "$prog_pid"); do
  pss="$(awk '/^Pss:/ {print $2}' "/proc/$p/smaps_rollup" 2>/dev/null)"
  [ -n "$pss" ] || continue
  rss="$(awk '/^VmRSS:/ {print $2}' "/proc/$p/status" 2>/dev/null)"
  anon="$(awk '/^Anonymous:/ {print $2}' "/proc/$p/smaps_rollup" 2>/dev/null)"
  echo "mémoire : $(tr -d '\0' < "/proc/$p/comm") PSS $((pss / 1024)) Mo, résident $((${rss:-0} / 1024)) Mo, anonyme $((${anon:-0} / 1024)) Mo"
  total=$((total + pss))
done
echo "mémoire de la fenêtre : $((total / 1024)) Mo (PSS)"
kill "$prog_pid" 2>/dev/null
wait "$prog_pid" 2>/dev/null
prog_pid=""
echo "fenêtre : $fenetre"
echo "fenêtre, médiane : $(mediane "$fenetre") ms"

# ---- Chromium on the development server
navigateur="$(cd "$racine" && KOBEL_BUILD="$build" node --input-type=module -e '
  import { readFile, mkdir, copyFile } from "node:fs/promises";
  import path from "node:path";
  import { demarrer } from "./tests/e2e/outils.js";
  const [script, magasin] = process.argv.slice(1);
  const k = await demarrer({ avant: async ({ dossiers }) => {
    if (magasin) {
      await mkdir(dossiers.donnees, { recursive: true });
      await copyFile(magasin, path.join(dossiers.donnees, "kobel-durim.sqlite3"));
    }
  } });
  try {
    await k.interfaceAffichee(120000);
    console.log(await k.page.evaluate(await readFile(script, "utf8")));
  } finally {
    await k.fermer();
  }' "$tmp/mesure.js" "$magasin")" || exit 1
echo "navigateur : $navigateur"
echo "navigateur, médiane : $(mediane "$navigateur") ms"
