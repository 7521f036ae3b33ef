#!/usr/bin/env bash
# Window test: starts the real program under Xvfb with a temporary user, on
# the screen of a small laptop (1366 x 768, smaller than the window's usual
# 1440 x 900), waits for the page to report its first render, checks that the
# window fits the screen, takes a screenshot and checks that it is not blank.
#   tests/fenetre/fenetre.sh [BUILD_DIR]
# Then a second start hands over to the running window (over a private session
# bus) and ends; a development server or a window without the bus on the same
# data folder is refused by the folder's lock.
# KOBEL_CAPTURE=/path.png keeps the screenshot there.
set -uo pipefail

racine="$(cd "$(dirname "$0")/../.." && pwd)"
build="${1:-$racine/build}"
programme="$build/kobel-durim"
delai=60
seuil=0.01

tmp="$(mktemp -d "${TMPDIR:-/tmp}/kobel-fenetre-XXXXXX")"
. "$(dirname "$0")/affichage.sh"
trap nettoyer EXIT

echouer() {
  echo "fenetre: $*" >&2
  if [ -s "$tmp/erreurs" ]; then
    echo "--- sortie d'erreur du programme ---" >&2
    tail -n 30 "$tmp/erreurs" >&2
  fi
  echo "fenetre: 0 passed, 1 failed"
  exit 1
}

[ -x "$programme" ] || echouer "programme introuvable : $programme"
command -v Xvfb >/dev/null || echouer "Xvfb n'est pas installé"
command -v import >/dev/null || echouer "import (imagemagick) n'est pas installé"

ecran=1366x768
demarrer_xvfb "$ecran" || echouer "Xvfb n'a pas démarré : $(cat "$tmp/xvfb.log")"

home="$tmp/home"
mkdir -p "$home/.config" "$home/.local/share" "$home/.cache" "$home/Documents" "$home/Downloads" "$tmp/run" "$tmp/t"
chmod 700 "$tmp/run"
# A session bus of our own, so that the program can be a unique application
# (without dbus-daemon, only the lock is checked).
adresse_bus="unix:path=$tmp/pas-de-bus"
if command -v dbus-daemon >/dev/null; then
  demarrer_bus || echouer "dbus-daemon n'a pas démarré : $(cat "$tmp/bus.log")"
else
  echo "fenetre: dbus-daemon absent, le passage de main à la fenêtre ouverte n'est pas vérifié" >&2
fi
utilisateur() {
  env -i PATH="/usr/bin:/bin" LANG=C.UTF-8 TZ=Africa/Niamey DISPLAY="$DISPLAY" HOME="$home" \
    XDG_CONFIG_HOME="$home/.config" XDG_DATA_HOME="$home/.local/share" XDG_CACHE_HOME="$home/.cache" \
    XDG_RUNTIME_DIR="$tmp/run" TMPDIR="$tmp/t" DBUS_SESSION_BUS_ADDRESS="$adresse_bus" \
    ${KOBEL_MESURE:+KOBEL_MESURE="$KOBEL_MESURE"} "$@"
}
echo '`${innerWidth}x${innerHeight}`' > "$tmp/taille.js"
KOBEL_MESURE="$tmp/taille.js" utilisateur "$programme" >"$tmp/sortie" 2>"$tmp/erreurs" &
prog_pid=$!

limite=$((SECONDS + delai))
until grep -q "Interface affichée" "$tmp/erreurs" 2>/dev/null; do
  kill -0 "$prog_pid" 2>/dev/null || { wait "$prog_pid"; echouer "le programme s'est arrêté (code $?) avant d'afficher l'interface"; }
  [ "$SECONDS" -lt "$limite" ] || echouer "l'interface ne s'est pas affichée en $delai s"
  sleep 0.2
done
capture="$tmp/capture.png"
# The shell is on screen once the side bar (dark, on the left) has been painted
# over the light splash; software rendering under Xvfb may take a few seconds.
limite=$((SECONDS + 20))
while :; do
  import -window root "$capture" 2>"$tmp/import.log" || echouer "capture impossible : $(cat "$tmp/import.log")"
  barre="$(convert "$capture" -crop 200x300+20+400 -colorspace Gray -format '%[fx:mean]' info: 2>/dev/null)"
  [ -n "$barre" ] && awk -v b="$barre" 'BEGIN { exit !(b < 0.35) }' && break
  [ "$SECONDS" -lt "$limite" ] || { [ -n "${KOBEL_CAPTURE:-}" ] && cp "$capture" "$KOBEL_CAPTURE"; echouer "la barre latérale n'apparaît pas (luminosité $barre)"; }
  sleep 0.5
done
[ -n "${KOBEL_CAPTURE:-}" ] && cp "$capture" "$KOBEL_CAPTURE"
# A window larger than the screen would hide its right and bottom edges (a
# capture is cut at the screen's edges: the page gives its own size).
limite=$((SECONDS + 20))
until grep -q "^Mesure : " "$tmp/erreurs"; do
  [ "$SECONDS" -lt "$limite" ] || echouer "la page n'a pas donné sa taille"
  sleep 0.2
done
taille="$(sed -n 's/^Mesure : //p' "$tmp/erreurs" | head -n 1)"
[ "$taille" = "$ecran" ] || echouer "la fenêtre mesure $taille sur un écran de $ecran"
ecart="$(identify -format '%[fx:standard_deviation]' "$capture" 2>/dev/null)"
[ -n "$ecart" ] || echouer "capture illisible"
awk -v e="$ecart" -v s="$seuil" 'BEGIN { exit !(e > s) }' || echouer "la fenêtre est vide (écart type $ecart)"

kill -0 "$prog_pid" 2>/dev/null || echouer "le programme s'est arrêté après l'affichage"

# A second start hands over to the running window and ends.
if [ -n "$bus_pid" ]; then
timeout 20 bash -c "$(declare -f utilisateur); $(declare -p home tmp adresse_bus); utilisateur '$programme'" \
  >/dev/null 2>"$tmp/second" || echouer "le second lancement n'a pas rendu la main (code $?) : $(cat "$tmp/second")"
grep -q "déjà ouvert" "$tmp/second" || echouer "le second lancement n'a rien dit : $(cat "$tmp/second")"
limite=$((SECONDS + 10))
until grep -q "Fenêtre existante ramenée au premier plan" "$tmp/erreurs"; do
  [ "$SECONDS" -lt "$limite" ] || echouer "la fenêtre ouverte n'a pas été ramenée au premier plan"
  sleep 0.2
done
fi
# The data folder is locked: the development server and a window that cannot
# reach the bus are refused with the reason.
for autre in "$build/kobel-durim-dev --port 0" "$programme"; do
  bus_essai="$adresse_bus"
  [ "$autre" = "$programme" ] && bus_essai="unix:path=$tmp/pas-de-bus"
  env -i PATH="/usr/bin:/bin" LANG=C.UTF-8 DISPLAY="$DISPLAY" HOME="$home" XDG_DATA_HOME="$home/.local/share" \
    XDG_RUNTIME_DIR="$tmp/run" TMPDIR="$tmp/t" DBUS_SESSION_BUS_ADDRESS="$bus_essai" \
    timeout 20 $autre >/dev/null 2>"$tmp/refus" && echouer "$autre a démarré sur le dossier de données déjà ouvert"
  grep -q "est déjà utilisé par ZAMBU KOLI" "$tmp/refus" || echouer "$autre : refus sans raison : $(cat "$tmp/refus")"
done
kill -0 "$prog_pid" 2>/dev/null || echouer "la fenêtre s'est arrêtée pendant les seconds lancements"
echo "fenetre: 1 passed, 0 failed"
