#!/usr/bin/env bash
# Runs a test in a private D-Bus session with a real gnome-keyring of its own, unlocked,
# in a temporary home: the test may store and read passwords, never in the person's
# keyring. Without dbus-run-session or gnome-keyring the test runs as it is (and skips
# its keyring case). TALLUMO_TEST_KEYRING=1 tells the test the keyring runs.
set -euo pipefail
if ! command -v dbus-run-session >/dev/null || ! command -v gnome-keyring-daemon >/dev/null; then
    exec "$@"
fi
exec dbus-run-session -- bash -c '
set -euo pipefail
home=$(mktemp -d)
trap "rm -rf \"$home\"" EXIT
export HOME=$home XDG_DATA_HOME=$home/data XDG_RUNTIME_DIR=$home/run XDG_CONFIG_HOME=$home/config
mkdir -p "$XDG_DATA_HOME" "$XDG_CONFIG_HOME"
mkdir -m 700 "$XDG_RUNTIME_DIR"
printf %s tallumo-test | gnome-keyring-daemon --unlock --components=secrets >/dev/null
TALLUMO_TEST_KEYRING=1 "$@"
' bash "$@"
