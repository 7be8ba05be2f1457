#!/usr/bin/env bash
# Installs every Debian package that building, running and testing Nivra Desktop needs.
# A no-op when everything is present; runs apt-get non-interactively, through sudo when not root.
set -euo pipefail

PACKAGES=(
  cmake ninja-build pkg-config ccache g++ mold
  qt6-base-dev qt6-declarative-dev qt6-declarative-dev-tools qt6-websockets-dev qt6-svg-dev
  qt6-httpserver-dev qt6-5compat-dev libqt6sql6-sqlite libqt6svg6 libsqlite3-dev
  qml6-module-qtquick qml6-module-qtqml qml6-module-qtqml-models qml6-module-qtqml-workerscript
  qml6-module-qtquick-controls qml6-module-qtquick-templates qml6-module-qtquick-layouts
  qml6-module-qtquick-shapes qml6-module-qtquick-dialogs qml6-module-qtquick-window
  # Qt draws its own file and folder dialogs with this where the desktop offers none
  qml6-module-qt-labs-folderlistmodel
  qml6-module-qt5compat-graphicaleffects qml6-module-qttest
  qcoro-qt6-dev qtkeychain-qt6-dev libmpv-dev ffmpeg mpv
  xvfb xauth libgl1-mesa-dri dbus gnome-keyring libsecret-1-0 curl fonts-dejavu-core
  stress-ng xdotool
  # scripts/fuzz.sh: clang, its sanitizer and libFuzzer runtimes, llvm-symbolizer for the stacks
  clang libclang-rt-dev llvm
)

missing=()
for p in "${PACKAGES[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
    missing+=("$p")
  fi
done

# Node and npm run the real-time peer check (tools/package.json); a machine that already has
# them from elsewhere keeps its own.
if ! command -v node >/dev/null 2>&1 || ! command -v npm >/dev/null 2>&1; then
  for p in nodejs npm; do
    if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
      missing+=("$p")
    fi
  done
fi

SUDO=""
if [ "$(id -u)" -ne 0 ]; then SUDO="sudo"; fi
if [ ${#missing[@]} -gt 0 ]; then
  export DEBIAN_FRONTEND=noninteractive
  echo "setup-deps: installing ${missing[*]}"
  $SUDO apt-get update -qq
  $SUDO apt-get install -y -qq --no-install-recommends "${missing[@]}"
fi

# The npm packages of tools/ (pinned in tools/package-lock.json). Without the registry the peer
# check skips itself with a message; nothing else needs them.
TOOLS_DIR="$(cd "$(dirname "${BASH_SOURCE[0]}")/../tools" && pwd)"
if command -v npm >/dev/null 2>&1 && [ -f "$TOOLS_DIR/package.json" ] && [ ! -f "$TOOLS_DIR/node_modules/centrifuge/package.json" ]; then
  if [ -f "$TOOLS_DIR/package-lock.json" ]; then
    (cd "$TOOLS_DIR" && npm ci --no-audit --no-fund --ignore-scripts) || echo "setup-deps: npm ci in tools/ failed; the real-time peer check will skip"
  else
    (cd "$TOOLS_DIR" && npm install --no-audit --no-fund --ignore-scripts) || echo "setup-deps: npm install in tools/ failed; the real-time peer check will skip"
  fi
fi
