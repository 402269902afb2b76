#!/usr/bin/env bash
# The Windows build, tested under Wine: cross-builds the `windows` preset (and, once, the
# libraries it needs), runs its test suite in a Wine prefix made for this run, then drives
# orvelo-cli.exe over COM1, which Wine maps to a pseudo-terminal on which the Linux build of the
# simulated device plays the device: a picture with a Chinese file name is converted and sent,
# then a firmware file and every one-shot command, and the device's state is checked. Then the
# installer (scripts/package-windows.sh) is installed silently, the window started from its
# Start-menu shortcut is worked from outside by tests/windows/window_driver.cpp over COM1, with
# screenshots kept in build-windows/screenshots/, and the program is uninstalled again.
#
# Any failure is a failure of the run. Prints the time the Windows part took.
set -euo pipefail
shopt -s inherit_errexit
root="$(cd "$(dirname "$0")/.." && pwd)"
cd "$root"
started=$(date +%s)
jobs=$(nproc)
# section NAME: says how long the section before took, and starts the next.
section_name=""
section_started=$SECONDS
section() {
    [[ -z "$section_name" ]] || echo "== $section_name took $((SECONDS - section_started)) s"
    section_name=$1
    section_started=$SECONDS
    [[ -z "$section_name" ]] || echo "== $section_name"
}

scripts/mingw-deps.sh
scripts/build.sh windows
section "What the shipped exes import (each must be a DLL Windows has)"
scripts/check-windows-imports.sh
# The device stand-in is a Linux program: it needs the pseudo-terminals Wine maps COM1 to.
[[ -f build/build.ninja ]] || cmake --preset default >/dev/null
cmake --build --preset default --target serial_device_stand_in

work=$(mktemp -d /tmp/orvelo-windows.XXXXXX)
source scripts/wine-prefix.sh
wine_environment "$work/prefix"
sim_pid=""
xvfb_pid=""
package_pid=""
cleanup() {
    if [[ -n "$package_pid" ]]; then
        kill "$package_pid" 2>/dev/null || true
        wait "$package_pid" 2>/dev/null || true
    fi
    if [[ -n "$sim_pid" ]]; then
        kill "$sim_pid" 2>/dev/null || true
        wait "$sim_pid" 2>/dev/null || true
    fi
    timeout 30 wineserver -k >/dev/null 2>&1 || true
    if [[ -n "$xvfb_pid" ]]; then
        kill "$xvfb_pid" 2>/dev/null || true
        wait "$xvfb_pid" 2>/dev/null || true
    fi
    rm -rf "$work"
}
trap cleanup EXIT

# Wine needs an X display to create windows: without one, a virtual display of our own, on a
# number the X server picks itself and reports once it accepts connections.
if [[ -z "${DISPLAY:-}" ]]; then
    Xvfb -displayfd 3 -screen 0 1920x1200x24 -nolisten tcp 3>"$work/display" >/dev/null 2>&1 &
    xvfb_pid=$!
    for _ in $(seq 100); do
        [[ -s "$work/display" ]] && break
        sleep 0.1
    done
    [[ -s "$work/display" ]] || { echo "windows-tests: Xvfb did not start" >&2; exit 1; }
    export DISPLAY=":$(head -n1 "$work/display")"
fi

# One prefix and one Wine server for the whole run, ready for windows and Chinese text.
section "A Wine prefix for the run"
prepare_wine_prefix

# The installer and the zip are made meanwhile (stripping and compressing, one core's work),
# from the build above as it stands: a source changed since would otherwise have the programs
# under test linked anew while they run. The installer's tests below take them.
package_log="$work/package-windows.log"
scripts/package-windows.sh --built >"$work/downloads.txt" 2>"$package_log" &
package_pid=$!

section "Windows test suite under Wine"
# Wine itself provides two HID devices, its mouse and its keyboard: the HID backend must find
# and describe them. They leave the prefix some 30 to 45 s after it starts, so the tests that
# look for them run first, whatever order ctest would choose from earlier runs' times.
ORVELO_EXPECT_HID_DEVICES=2 ctest --preset windows -R '^WindowsHid[.]'
# Each case is a Wine process of its own, and most of a case's time is spent waiting (on the
# Wine server, on timers, on the simulated device): three at a time per core keep the cores busy.
ctest --preset windows -j "$((3 * jobs))" -E '^WindowsHid[.]'

section "orvelo.exe's windows at 96, 144 and 192 dpi"
# Laid out again at each density, nothing clipped, the preview pixel for pixel; and pictures
# of every window in both languages, kept in build-windows/screenshots to look at.
shots="$root/build-windows/screenshots"
rm -rf "$shots"
mkdir -p "$shots"
for dpi in 96 144 192; do
    set_wine_dpi "$dpi"
    ORVELO_SCREENSHOT_DIR="$(winepath -w "$shots")" wine_call 300 \
        "$root/build-windows/bin/win32_window_tests.exe" --gtest_brief=1 \
        --gtest_filter='WindowTest.Screenshots:WindowTest.NothingIsClipped*:WindowTest.Preview*' ||
        { echo "windows-tests: the windows at $dpi dpi failed" >&2; exit 1; }
done
set_wine_dpi 96
ls "$shots"

section "orvelo-cli.exe over COM1 to the simulated device"
cli="$root/build-windows/bin/orvelo-cli.exe"
fail() {
    echo "windows-tests: $*" >&2
    exit 1
}
coproc SIM { exec "$root/build/bin/serial_device_stand_in" "$work"; }
sim_pid=$SIM_PID
read -r -t 10 word pty <&"${SIM[0]}" || fail "the simulated device did not start"
[[ "$word" == pty && -e "$pty" ]] || fail "the simulated device gave no pseudo-terminal"
ln -sfn "$pty" "$WINEPREFIX/dosdevices/com1"

run_cli() {
    # Wine hands the console's code page to programs; the names are given in UTF-8.
    (cd "$work/files" && wine_call 120 "$cli" "$@")
}
mkdir -p "$work/files"
photo="$(scripts/testdata-folder.sh)/jpeg/baseline/peacock_420_100x75.jpg"
cp "$photo" "$work/files/孔雀图片.jpg"
head -c 5000 /dev/urandom >"$work/files/固件.img"

# What the device holds now, one "key value" per line.
device_state() {
    echo state >&"${SIM[1]}"
    state=""
    while read -r -t 10 line <&"${SIM[0]}"; do
        [[ "$line" == end ]] && return 0
        state+="$line"$'\n'
    done
    fail "the simulated device did not report its state"
}
expect() { grep -qx -- "$1" <<<"$state" || fail "the device does not hold '$1'"; }

run_cli convert "孔雀图片.jpg" --preview "预览.png" || fail "convert of a Chinese file name failed"
[[ -s "$work/files/jpg.bin" && -s "$work/files/预览.png" ]] || fail "convert wrote no jpg.bin or preview"
run_cli --serial COM1 send-picture --slot 2 || fail "send-picture over COM1 failed"
run_cli --serial COM1 send-firmware "固件.img" || fail "send-firmware over COM1 failed"
device_state
expect "picture 2 $(stat -c %s "$work/files/jpg.bin")"
cmp -s "$work/picture-2.bin" "$work/files/jpg.bin" || fail "the picture arrived changed"
expect "firmware 5000 0xF00000"
cmp -s "$work/firmware.bin" "$work/files/固件.img" || fail "the firmware arrived changed"

run_cli --serial COM1 display 1 || fail "display over COM1 failed"
run_cli --serial COM1 icons 0x1234 || fail "icons over COM1 failed"
run_cli --serial COM1 battery 77 || fail "battery over COM1 failed"
run_cli --serial COM1 sync-time || fail "sync-time over COM1 failed"
run_cli --serial COM1 format || fail "format over COM1 failed"
device_state
printf '%s' "$state"
expect "display 1"
expect "icons 0x1234"
expect "battery 77"
expect "format 1"
expect "rejected 0"
grep -q '^clock 20[0-9][0-9]-' <<<"$state" || fail "the clock was not set"

# An animation with a Chinese name played into a Chinese folder, twice, so that the second run
# replaces every file by its bare name: an earlier run's extra frame goes, other files stay.
cp "$(dirname "$photo")/../../gif/valid/pygif_loop_animexts.gif" "$work/files/动画.gif"
mkdir -p "$work/files/帧"
touch "$work/files/帧/frame-0099.png" "$work/files/帧/留着.png"
for run in 1 2; do
    run_cli convert "动画.gif" --frames "帧" -o "动画.bin" 2>/dev/null ||
        fail "convert --frames into a Chinese folder failed (run $run)"
done
cmp -s "$work/files/动画.bin" "$work/files/动画.gif" || fail "the GIF copy differs from the GIF"
[[ -s "$work/files/帧/frame-0001.png" && -s "$work/files/帧/delays.txt" ]] ||
    fail "no frames in the Chinese folder"
[[ ! -e "$work/files/帧/frame-0099.png" ]] || fail "an earlier run's extra frame was left"
[[ -e "$work/files/帧/留着.png" ]] || fail "a file that is not a frame was removed"

# A port that is not there is refused in words with the link's exit status.
set +e
run_cli --serial COM9 display 0 2>"$work/com9.txt"
status=$?
set -e
[[ $status -eq 3 ]] || fail "a missing COM9 gave exit status $status, not 3"
grep -q "COM9" "$work/com9.txt" || fail "a missing COM9 was not named: $(cat "$work/com9.txt")"

section "The installer, and the window driven from outside over COM1"
# Installed silently as a user would, the window started from the Start-menu shortcut's target
# and worked by an independent program that knows only its title and control identifiers,
# while the device on COM1 checks every frame; screenshots at 96 and 192 dpi and in Chinese are
# kept for people to look at. Then uninstalled silently, leaving nothing behind.
wait "$package_pid" || { cat "$package_log" >&2; fail "scripts/package-windows.sh failed"; }
package_pid=""
cat "$package_log"
mapfile -t downloads <"$work/downloads.txt"
setup=${downloads[0]}
version=$(basename "$setup" | sed 's/^orvelo-\(.*\)-setup[.]exe$/\1/')
# The zip: the programs with the README and the licence, in a folder named by the version.
zip_files=$(cd "$work" && cmake -E tar tf "${downloads[1]}" | grep -v '/$' | sort | tr '\n' ' ')
zip_want=""
for f in LICENSE.txt README.txt orvelo-cli.exe orvelo.exe; do zip_want+="orvelo-$version/$f "; done
[[ "$zip_files" == "$zip_want" ]] || fail "the zip holds $zip_files, not $zip_want"
driver="$root/build-windows/bin/window_driver.exe"
shots="$root/build-windows/screenshots"
mkdir -p "$shots"
user_dir=$(find "$WINEPREFIX/drive_c/users" -mindepth 1 -maxdepth 1 -type d ! -name Public)
documents="$user_dir/Documents"
apps_key='HKCU\Software\Microsoft\Windows\CurrentVersion\Uninstall\orvelo'
# Everything in the prefix's drive C: but the user's documents (the window's own "jpg.bin")
# and the temporary folders.
prefix_files() {
    (cd "$WINEPREFIX/drive_c" && find . \( -path "./users/*/Documents" -o -iname temp \) -prune \
        -o -print | sort)
}
prefix_files >"$work/files-before.txt"

wine_call 120 "$setup" /S || fail "the silent install failed"
installed="$user_dir/AppData/Local/Programs/orvelo"
for file in orvelo.exe orvelo-cli.exe uninstall.exe README.txt LICENSE.txt; do
    [[ -s "$installed/$file" ]] || fail "the installer put no $file in place"
done
shortcut="$user_dir/AppData/Roaming/Microsoft/Windows/Start Menu/Programs/orvelo.lnk"
[[ -s "$shortcut" ]] || fail "the installer made no Start-menu shortcut"
entry=$(wine_call 60 reg query "$apps_key" | tr -d '\r') ||
    fail "the installer wrote no \"Apps & features\" entry"
for value in "DisplayName REG_SZ orvelo" "DisplayVersion REG_SZ $version" \
    "Publisher REG_SZ The orvelo developers" "DisplayIcon REG_SZ .*orvelo[.]exe,0" \
    "EstimatedSize REG_DWORD 0x[0-9a-f]*[1-9a-f][0-9a-f]*" \
    "UninstallString REG_SZ .*uninstall[.]exe.*"; do
    read -r name type data <<<"$value"
    grep -Eq "^ +$name +$type +$data\$" <<<"$entry" ||
        fail "the \"Apps & features\" entry lacks $name: $entry"
done

# A second picture, so that what the window sends cannot be the command line's earlier one.
cp "$(dirname "$photo")/ijg_testorig_420_227x149.jpg" "$work/files/窗口图片.jpg"
run_cli convert "窗口图片.jpg" --preview "窗口画布.png" >/dev/null ||
    fail "convert of the window's picture failed"
drive() {
    wine_call 180 "$driver" --shortcut "$shortcut" --open "$work/files/窗口图片.jpg" \
        --canvas "$work/files/窗口画布.png" "$@"
}
set_wine_dpi 96
drive --args "--serial COM1" --screenshot "$shots/window-96dpi.png" \
    --send "dwonload picture ok" || fail "the window driven at 96 dpi failed"
[[ -s "$documents/jpg.bin" ]] || fail "the window wrote no jpg.bin into the documents folder"
device_state
expect "picture 2 $(stat -c %s "$documents/jpg.bin")"
expect "rejected 0"
cmp -s "$work/picture-2.bin" "$documents/jpg.bin" || fail "the window's picture arrived changed"
set_wine_dpi 192
drive --args "--serial COM1" --screenshot "$shots/window-192dpi.png" ||
    fail "the window driven at 192 dpi failed"
set_wine_dpi 96
drive --args "--serial COM1 --chinese" --screenshot "$shots/window-chinese-96dpi.png" ||
    fail "the Chinese window driven at 96 dpi failed"
echo "screenshots: $shots/window-96dpi.png, window-192dpi.png, window-chinese-96dpi.png"

uninstall() {
    # The uninstaller hands over to a copy of itself in the temporary folder and returns at once.
    wine_call 60 "$installed/uninstall.exe" /S || fail "the silent uninstall failed"
    for _ in $(seq 300); do
        [[ -e "$installed" || -e "$shortcut" ]] || break
        sleep 0.1
    done
    [[ ! -e "$installed" && ! -e "$shortcut" ]] ||
        fail "the uninstaller left the program or its shortcut"
    ! wine_call 60 reg query "$apps_key" >/dev/null 2>&1 || fail "the uninstaller left its entry"
    prefix_files >"$work/files-after.txt"
    diff "$work/files-before.txt" "$work/files-after.txt" >&2 || fail "the install left files behind"
}
uninstall

# The installer's pages as a user on a Chinese Windows meets them, every default taken: they
# speak Chinese, and the program the last page starts works in the documents folder as from
# the Start menu, so that nothing of it lands in the program's folder.
# Wine takes Windows' language from the locale's name; no such locale need be installed.
timeout 180 env LC_ALL=zh_CN.UTF-8 wine "$root/build-windows/bin/installer_driver.exe" "$setup" |
    tr -d '\r' >"$work/installer.txt" ||
    { cat "$work/installer.txt"; fail "the installer's pages failed"; }
cat "$work/installer.txt"
for line in "title: orvelo $version 安装.*" "page:.*“文档”文件夹.*" \
    "check box: 运行 orvelo $version(&R) (ticked)" "check box: 显示自述文件(&M) (not ticked)" \
    "started in: $(winepath -w "$documents" | sed 's/[\\.]/\\&/g')"; do
    grep -qx -- "$line" "$work/installer.txt" || fail "the installer's pages lack '$line'"
done
uninstall

section ""
echo "== Windows part took $(($(date +%s) - started)) s"
