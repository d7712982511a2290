#!/usr/bin/env bash
# Usage: test_install_program.sh <source folder> <built program>
# Installs the built program into a program folder whose name holds spaces, a comma and
# Chinese characters, starts it there without a display, and checks that its files are
# created in that folder, that a second install replaces the program and leaves the
# ledger alone, and that `make run` and `make clean` use the folder as they should and
# build and install only what they need.
set -euo pipefail
src=$1
bin=$2
root=$(mktemp -d)
trap 'rm -rf -- "$root"' EXIT
# Nothing below may reach the real home.
export HOME="$root/home" XDG_DATA_HOME="$root/data"
mkdir -p "$HOME" "$XDG_DATA_HOME"
dir="$root/记账 程序, 副本"

fail() { echo "FAIL: $*" >&2; exit 1; }

bash "$src/scripts/install-program" "$bin" "$dir" >/dev/null
[ -x "$dir/tallumo" ] || fail "no program in the program folder"
cmp -s "$bin" "$dir/tallumo" || fail "the installed program differs from the built one"

# Started there, the program sets up its installation beside itself.
QT_QPA_PLATFORM=offscreen TALLUMO_QUIT_AFTER_SHOWN=1 timeout 60 "$dir/tallumo"
for f in user.ini sz.ini zc.ini szlb.ini zclb.ini user/user19/zclb.ini; do
    [ -f "$dir/$f" ] || fail "$f was not created in the program folder"
done

# A second install replaces the program and touches nothing of the ledger.
printf 'my ledger\r\n' >"$dir/sz.ini"
before=$(cksum <"$dir/user.ini")
bash "$src/scripts/install-program" "$bin" "$dir" >/dev/null
[ "$(cat "$dir/sz.ini")" = $'my ledger\r' ] || fail "sz.ini was changed by a reinstall"
[ "$(cksum <"$dir/user.ini")" = "$before" ] || fail "user.ini was changed by a reinstall"
leftovers=$(find "$dir" -maxdepth 1 -name '.tallumo.*' | wc -l)
[ "$leftovers" -eq 0 ] || fail "temporary copies were left behind"

# A missing program is refused and installs nothing.
if bash "$src/scripts/install-program" "$root/none" "$root/other" 2>/dev/null; then
    fail "a missing program was installed"
fi
[ ! -e "$root/other" ] || fail "a folder was created for a missing program"

# make run installs into PROGRAM_DIR and starts the program there; make clean removes
# only the build folder.
plan=$(make -s -n -C "$src" run PROGRAM_DIR="$dir" BUILD=some-build)
grep -qF "scripts/install-program \"some-build/bin/tallumo\" \"$dir\"" <<<"$plan" || fail "make run does not install: $plan"
grep -qF "cd \"$dir\" && exec ./tallumo" <<<"$plan" || fail "make run does not start the installed program: $plan"
# It builds the program alone and installs only what building and running it needs; each
# other target installs its own group.
[ "$(grep -c '^cmake --build' <<<"$plan")" -eq 1 ] && grep -qx 'cmake --build some-build --target tallumo' <<<"$plan" ||
    fail "make run builds more than the program: $plan"
grep -qx 'bash scripts/install-deps run' <<<"$plan" || fail "make run installs more than it needs: $plan"
for t in test fuzz bench format deb; do
    grep -qx "bash scripts/install-deps $t" <<<"$(make -s -n -C "$src" "$t" BUILD=some-build)" ||
        fail "make $t does not install its group"
done
clean=$(make -s -n -C "$src" clean PROGRAM_DIR="$dir" BUILD=some-build)
[ "$clean" = "rm -rf some-build" ] || fail "make clean does more than remove the build folder: $clean"
echo "ok"
