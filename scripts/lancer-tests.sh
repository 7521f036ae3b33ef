#!/usr/bin/env bash
# Runs every test: unit tests (ctest), browser tests (node:test + Chromium),
# the window test under Xvfb. Prints one closing line "N passed, N failed".
set -uo pipefail
cd "$(dirname "$0")/.."
BUILD=${1:-build}
export TZ=${TZ:-Africa/Niamey}
reussis=0
echoues=0
compter() {  # name, passed, failed
  printf '== %s: %s passed, %s failed\n' "$1" "$2" "$3"
  reussis=$((reussis + $2))
  echoues=$((echoues + $3))
}

echo "== Tests unitaires (ctest)"
sortie=$(cd "$BUILD" && ctest --output-on-failure -j "$(nproc)" 2>&1)
code=$?
echo "$sortie" | tail -n 40
total=$(echo "$sortie" | sed -n 's/.*tests passed, \([0-9]*\) tests failed out of \([0-9]*\).*/\2/p' | tail -1)
rates=$(echo "$sortie" | sed -n 's/.*tests passed, \([0-9]*\) tests failed out of \([0-9]*\).*/\1/p' | tail -1)
if [ -z "$total" ]; then total=0; rates=$((code != 0)); fi
compter "unitaires" $((total - rates)) "$rates"

if ls tests/e2e/*.test.js >/dev/null 2>&1; then
  echo "== Tests dans le navigateur (tests/e2e)"
  # A driver that needs a newer Node.js fails every file without saying why: say it.
  requis=$(node -e 'const e = require("./node_modules/playwright-core/package.json").engines;
    process.stdout.write(((e && e.node) || "").match(/\d+/)?.[0] ?? "")' 2>/dev/null)
  actuel=$(node -p 'process.versions.node.split(".")[0]' 2>/dev/null)
  if [ -n "$requis" ] && [ -n "$actuel" ] && [ "$actuel" -lt "$requis" ]; then
    echo "playwright-core demande Node.js $requis ou plus, et Node.js $actuel est installé :" \
         "choisir dans package.json une version de playwright-core qui accepte Node.js $actuel."
  fi
  sortie=$(node --test --test-concurrency=4 tests/e2e/ 2>&1)
  code=$?
  echo "$sortie" > "$BUILD/e2e.log"
  if echo "$sortie" | grep -q '^ *not ok'; then
    # Every failure in full (the whole log is in $BUILD/e2e.log).
    echo "$sortie" | awk '/^ *not ok/ {p = 1} p {print} /^ *\.\.\.$/ {p = 0}'
  fi
  echo "$sortie" | tail -n 12
  ok=$(echo "$sortie" | sed -n 's/^# pass \([0-9]*\)/\1/p' | tail -1)
  ko=$(echo "$sortie" | sed -n 's/^# fail \([0-9]*\)/\1/p' | tail -1)
  ok=${ok:-0}
  ko=${ko:-$((code != 0))}
  [ "$code" -ne 0 ] && [ "$ko" -eq 0 ] && ko=1
  compter "navigateur" "$ok" "$ko"
fi

if [ -x tests/fenetre/fenetre.sh ]; then
  echo "== Test de la fenêtre (Xvfb)"
  if bash tests/fenetre/fenetre.sh "$BUILD"; then compter "fenetre" 1 0; else compter "fenetre" 0 1; fi
fi

echo "$reussis passed, $echoues failed"
[ "$echoues" -eq 0 ]
