# Sourced by the scripts that run the Windows build under Wine: the environment every Wine call
# needs, and a prefix made ready for windows that show and hide at once and draw Chinese.
#
#   source scripts/wine-prefix.sh
#   wine_environment PREFIX     exports WINEPREFIX and the rest; call before any Wine program
#   prepare_wine_prefix         makes the prefix, starts its Wine server, fonts and settings
#   wine_call SECONDS PROGRAM [ARGS...]   runs a Windows program, stopped after SECONDS
#
# Every Wine program runs under `timeout`: a window that never closes, or a dialog nobody
# answers, must fail the run, not hold it until CI's own limit.

wine_environment() {
    export WINEPREFIX="$1"
    export WINEDEBUG=-all
    # Wine turns names and arguments into Windows' wide characters through the locale: UTF-8.
    export LC_ALL=C.UTF-8
    # No Mono or Gecko installer prompts in a prefix that never needs them, and no menu
    # entries or file associations written into $HOME for the shortcuts an installer makes.
    # Overrides are separated by ';' (a ',' lists names that share one setting).
    export WINEDLLOVERRIDES="mscoree,mshtml=;winemenubuilder.exe=d"
}

wine_call() {
    local seconds=$1
    shift
    timeout "$seconds" wine "$@"
}

# The registry settings of a prepared prefix, as `reg import` reads them.
wine_prefix_settings() {
    cat <<'EOF'
Windows Registry Editor Version 5.00

; Windows placed and framed by Wine itself, not by a window manager: with one, every show and
; hide waits for the manager's answer (some 2 s each without one to answer).
[HKEY_CURRENT_USER\Software\Wine\X11 Driver]
"Managed"="N"
"Decorated"="N"

; Windows' Chinese, Japanese and Korean interface fonts are not in a bare prefix: Chinese text
; would show as boxes. Every one of them is drawn with the CJK font Debian ships.
[HKEY_CURRENT_USER\Software\Wine\Fonts\Replacements]
"Microsoft YaHei"="Noto Sans CJK SC"
"Microsoft YaHei UI"="Noto Sans CJK SC"
"微软雅黑"="Noto Sans CJK SC"
"SimSun"="Noto Sans CJK SC"
"NSimSun"="Noto Sans CJK SC"
"宋体"="Noto Sans CJK SC"
"新宋体"="Noto Sans CJK SC"
"SimHei"="Noto Sans CJK SC"
"黑体"="Noto Sans CJK SC"
"PMingLiU"="Noto Sans CJK SC"
"MingLiU"="Noto Sans CJK SC"
"MS UI Gothic"="Noto Sans CJK SC"
"Gulim"="Noto Sans CJK SC"

; Wine draws window titles in bold "MS Shell Dlg", which finds no Chinese glyphs (its regular
; weight does, through font linking): a Chinese title would be boxes. Titles in the CJK font.
[HKEY_CURRENT_USER\Control Panel\Desktop\WindowMetrics]
"CaptionFont"=hex:f5,ff,ff,ff,00,00,00,00,00,00,00,00,00,00,00,00,bc,02,00,00,00,00,00,00,\
  00,00,00,22,4e,00,6f,00,74,00,6f,00,20,00,53,00,61,00,6e,00,73,00,20,00,\
  43,00,4a,00,4b,00,20,00,53,00,43,00,00,00,00,00,00,00,00,00,00,00,00,00,\
  00,00,00,00,00,00,00,00,00,00,00,00,00,00,00,00,00,00,00,00
EOF
}

prepare_wine_prefix() {
    mkdir -p "$WINEPREFIX"
    # One Wine server for the whole run: the first start makes the prefix, which takes a
    # while; every later program starts at once. Its object dump at the end is no news.
    timeout 30 wineserver -p >/dev/null 2>&1
    timeout 300 wineboot -i >/dev/null 2>&1
    # Wine links the user's Documents, Desktop and the like to $HOME: what a program under
    # test writes there would land outside the prefix. Folders of the prefix's own instead.
    local link
    for link in "$WINEPREFIX"/drive_c/users/*/*; do
        [[ -L "$link" ]] || continue
        rm "$link"
        mkdir "$link"
    done
    # Debian's Wine does not load the fonts it ships from its own folder; without Tahoma the
    # dialogs fall back to a bitmap font, without Marlett the window buttons lose their glyphs.
    local fonts="$WINEPREFIX/drive_c/windows/Fonts"
    mkdir -p "$fonts"
    cp /usr/share/wine/fonts/tahoma*.ttf /usr/share/wine/fonts/marlett.ttf "$fonts/"
    # reg reads a file in UTF-16 with its byte-order mark: the Chinese font names survive.
    local settings="$WINEPREFIX/drive_c/orvelo-settings.reg"
    { printf '\xff\xfe'; wine_prefix_settings | iconv -f UTF-8 -t UTF-16LE; } >"$settings"
    wine_call 60 reg import 'C:\orvelo-settings.reg' >/dev/null 2>&1
    rm -f "$settings"
}

# Sets the screen's resolution in dots per inch for the programs started after it.
set_wine_dpi() {
    wine_call 60 reg add 'HKCU\Control Panel\Desktop' /v LogPixels /t REG_DWORD /d "$1" /f \
        >/dev/null 2>&1
}
