#!/usr/bin/env bash
# Runs a test inside a private D-Bus session with an unlocked GNOME Keyring, so the real
# credential store can be exercised. Without dbus-run-session or the keyring the test runs
# as it is (it skips its real-store cases with a message).
set -u
test_bin="$1"; shift
if ! command -v dbus-run-session >/dev/null || ! command -v gnome-keyring-daemon >/dev/null; then
  exec "$test_bin" "$@"
fi
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
mkdir -p "$tmp/home" "$tmp/run"
chmod 700 "$tmp/run"
export HOME="$tmp/home" XDG_RUNTIME_DIR="$tmp/run" XDG_DATA_HOME="$tmp/home/.local/share"
exec dbus-run-session -- sh -c 'echo -n nivra-test | gnome-keyring-daemon --unlock --components=secrets >/dev/null 2>&1; exec "$0" "$@"' "$test_bin" "$@"
