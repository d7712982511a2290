#!/usr/bin/env bash
# Usage: test_package.sh <built .deb>
# Unpacks the package into a temporary root, as dpkg would put it but read-only as an
# installed copy is, starts the program from there under a virtual display with HOME and
# XDG_DATA_HOME in temporary folders, logs in anonymously, adds an income record with the
# mouse and the keyboard, and quits. The record must be in $XDG_DATA_HOME/tallumo/sz.ini,
# and nothing may be written under the unpacked root, nor a desktop entry of its own.
set -euo pipefail
deb=$(realpath "${1:?usage: test_package.sh <built .deb>}")
if [ -z "${TALLUMO_PACKAGE_TEST_DISPLAY-}" ]; then
    # Again under a virtual display of a known size.
    TALLUMO_PACKAGE_TEST_DISPLAY=1 exec xvfb-run -a -s "-screen 0 1280x800x24" bash "$0" "$deb"
fi

work=$(mktemp -d)
cleanup() {
    chmod -R u+w -- "$work" 2>/dev/null || true
    rm -rf -- "$work"
}
trap cleanup EXIT
fail() {
    echo "FAIL: $*" >&2
    [ -f "$work/messages" ] && sed 's/^/  program: /' "$work/messages" >&2
    exit 1
}

root="$work/root"
dpkg -x "$deb" "$root"
program="$root/usr/bin/tallumo"
[ -x "$program" ] || fail "no program in the package"
for f in usr/share/applications/tallumo.desktop usr/share/metainfo/org.tallumo.tallumo.metainfo.xml \
    usr/share/icons/hicolor/16x16/apps/tallumo.png usr/share/icons/hicolor/256x256/apps/tallumo.png; do
    [ -f "$root/$f" ] || fail "$f is not in the package"
done
chmod -R a-w -- "$root"
before=$(find "$root" -printf '%p %s %T@ %m\n' | sort)

export HOME="$work/home" XDG_DATA_HOME="$work/data"
mkdir -p "$HOME" "$XDG_DATA_HOME"
export QT_QPA_PLATFORM=xcb TALLUMO_MESSAGES_TO_STDERR=1 LC_ALL=C.UTF-8
# As root the program runs without the powers that override file permissions, as a
# person would: the unpacked root is then read-only to it.
if [ "$(id -u)" -eq 0 ]; then
    setpriv --bounding-set=-dac_override,-dac_read_search,-fowner -- "$program" 2>"$work/messages" &
else
    "$program" 2>"$work/messages" &
fi
pid=$!

# The shown window of the given size, found by the window class the desktop entry's
# StartupWMClass names.
window_of_size() {
    local want=$1 id
    for _ in $(seq 1 150); do
        for id in $(xdotool search --onlyvisible --class '^tallumo$' 2>/dev/null); do
            if xdotool getwindowgeometry "$id" 2>/dev/null | grep -q "Geometry: $want\$"; then
                echo "$id"
                return 0
            fi
        done
        kill -0 "$pid" 2>/dev/null || fail "the program ended early"
        sleep 0.2
    done
    fail "no window of $want shown"
}
# Clicks a control given by its place in twips (left, top, width, height): its middle.
click() {
    local window=$1 left=$2 top=$3 width=$4 height=$5
    xdotool mousemove --sync --window "$window" $(((left + width / 2) / 15)) $(((top + height / 2) / 15)) click 1
    sleep 0.3
}

login=$(window_of_size 375x274)
click "$login" 2400 960 495 255   # Label1: the anonymous name
click "$login" 2400 1280 735 255  # Label2: its password
click "$login" 570 1590 1080 270  # Picture1: the anonymous login
main=$(window_of_size 276x274)
click "$main" 360 920 1215 975    # Label2: the income screen
income=$(window_of_size 373x273)
click "$income" 1320 930 1455 270 # Text2: the date
# Date, amount, category and description, each ended by Enter; the last Enter adds.
xdotool type --delay 20 20261212
xdotool key Return
xdotool type --delay 20 260
xdotool key Return
xdotool type --delay 20 工资
xdotool key Return
xdotool type --delay 20 package
xdotool key Return
sleep 1
click "$main" 3000 2250 765 640   # Label8: exit
for _ in $(seq 1 100); do
    kill -0 "$pid" 2>/dev/null || break
    sleep 0.1
done
kill -0 "$pid" 2>/dev/null && { kill "$pid"; fail "the program did not end at the exit area"; }
wait "$pid" || fail "the program ended with a failure"

ledger="$XDG_DATA_HOME/tallumo"
[ -f "$ledger/user.ini" ] || fail "no installation in $ledger"
[ -f "$ledger/user/user19/zclb.ini" ] || fail "the account folders are not in $ledger"
grep -q '^StartupWMClass=tallumo$' "$root/usr/share/applications/tallumo.desktop" ||
    fail "the desktop entry names another window class"
grep -aq "^20261212"$'\r'"\$" "$ledger/sz.ini" || fail "the record is not in $ledger/sz.ini: $(od -c "$ledger/sz.ini" | head)"
grep -aq "^260"$'\r'"\$" "$ledger/sz.ini" || fail "the amount is not in $ledger/sz.ini"
[ "$before" = "$(find "$root" -printf '%p %s %T@ %m\n' | sort)" ] || fail "something was written under the unpacked root"
[ ! -e "$XDG_DATA_HOME/applications" ] || fail "the installed copy wrote a desktop entry of its own"
echo "ok"
