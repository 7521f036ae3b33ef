#!/usr/bin/env bash
# Installs every Debian package and npm module needed to build, run and test.
# Idempotent and non-interactive: packages already present are not reinstalled.
set -euo pipefail
cd "$(dirname "$0")/.."

paquets=(
  build-essential cmake pkg-config git
  libgtk-3-dev libwebkit2gtk-4.1-dev
  libsqlite3-dev nlohmann-json3-dev libssl-dev libcpp-httplib-dev
  libutf8proc-dev libqrencode-dev libsodium-dev libcurl4-openssl-dev
  libgtest-dev libgmock-dev libbenchmark-dev
  tzdata ca-certificates
  nodejs npm chromium xvfb xauth x11-apps imagemagick dbus dbus-x11
  zbar-tools librsvg2-bin
  fonts-noto-color-emoji fonts-dejavu-core fonts-noto-core
  python3 python3-cryptography
)

manquants=()
for p in "${paquets[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed'; then
    manquants+=("$p")
  fi
done
# node and npm may come from outside Debian on some machines: accept them as they are.
if command -v node >/dev/null && command -v npm >/dev/null; then
  filtres=()
  for p in "${manquants[@]}"; do
    [[ "$p" == nodejs || "$p" == npm ]] || filtres+=("$p")
  done
  manquants=("${filtres[@]}")
fi

if ((${#manquants[@]})); then
  echo "Installation des paquets : ${manquants[*]}"
  if [ "$(id -u)" -eq 0 ]; then
    sudo=()
  elif command -v sudo >/dev/null; then
    sudo=(sudo)
  else
    echo "Ces paquets ne peuvent être installés que par l'administrateur : lancez « make deps » en root, ou installez sudo." >&2
    exit 1
  fi
  export DEBIAN_FRONTEND=noninteractive
  "${sudo[@]}" apt-get update -q
  "${sudo[@]}" apt-get install -y -q --no-install-recommends "${manquants[@]}"
fi

if [ ! -d node_modules/morphdom ] || [ ! -d node_modules/playwright-core ] \
   || [ package.json -nt node_modules/.package-lock.json ] \
   || [ package-lock.json -nt node_modules/.package-lock.json ]; then
  npm ci --no-audit --no-fund || npm install --no-audit --no-fund
fi
