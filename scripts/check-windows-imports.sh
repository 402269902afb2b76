#!/usr/bin/env bash
# Checks that the Windows exes we ship start on a clean Windows: every DLL an exe imports must be
# one that Windows itself has. Wine cannot tell us, because it carries DLLs of its own that
# Windows lacks (zlib1.dll for one, which its own programs need).
#
#   scripts/check-windows-imports.sh [EXE...]
#
# Without arguments the shipped exes are those `cmake --install build-windows --strip` installs;
# they are installed into a temporary folder and each is listed with its size and imports.
# Exits non-zero when an exe imports anything else, naming the exe and the DLL.
set -euo pipefail
shopt -s inherit_errexit
root="$(cd "$(dirname "$0")/.." && pwd)"
objdump=x86_64-w64-mingw32-objdump

# The DLLs of a Windows 10 installation's System32 that a program of ours may reasonably use
# (lower case). The C run time: msvcrt.dll, or the Universal CRT through its api-ms-win-crt-*
# forwarders.
windows_dlls=(
    kernel32 user32 gdi32 comctl32 comdlg32 shell32 advapi32 ole32 oleaut32 uxtheme shlwapi
    shcore dwmapi imm32 msimg32 version winmm setupapi hid cfgmgr32 ntdll ws2_32 bcrypt crypt32
    secur32 userenv msvcrt ucrtbase
)
is_windows_dll() {
    local dll=${1,,}
    dll=${dll%.dll}
    [[ $dll == api-ms-win-crt-* ]] && return 0
    local known
    for known in "${windows_dlls[@]}"; do
        [[ $dll == "$known" ]] && return 0
    done
    return 1
}

exes=("$@")
if [[ ${#exes[@]} -eq 0 ]]; then
    build="$root/build-windows"
    [[ -f "$build/cmake_install.cmake" ]] || {
        echo "check-windows-imports: no Windows build in $build (scripts/build.sh windows)" >&2
        exit 1
    }
    staging=$(mktemp -d /tmp/orvelo-imports.XXXXXX)
    trap 'rm -rf "$staging"' EXIT
    cmake --install "$build" --strip --prefix "$staging" >/dev/null
    mapfile -t exes < <(find "$staging" -type f -iname '*.exe' | sort)
    [[ ${#exes[@]} -gt 0 ]] || {
        echo "check-windows-imports: the Windows build installs no exe" >&2
        exit 1
    }
fi

bad=0
for exe in "${exes[@]}"; do
    mapfile -t dlls < <("$objdump" -p "$exe" | sed -n 's/^[[:space:]]*DLL Name: //p')
    [[ ${#dlls[@]} -gt 0 ]] || {
        echo "check-windows-imports: $exe: no import table (not a Windows exe?)" >&2
        bad=1
        continue
    }
    echo "$(basename "$exe") ($(stat -c %s "$exe") bytes): ${dlls[*]}"
    for dll in "${dlls[@]}"; do
        if ! is_windows_dll "$dll"; then
            echo "check-windows-imports: $(basename "$exe") imports $dll, which Windows does not have" >&2
            bad=1
        fi
    done
done
exit $bad
