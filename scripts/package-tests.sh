#!/usr/bin/env bash
# Checks the Debian package as a user's desktop meets it: builds it (scripts/package.sh), then
#  - the menu entry (desktop-file-validate), the software-centre record (appstreamcli), the
#    package itself (lintian: no errors, no warnings that are not overridden with a reason);
#  - one version everywhere: the project's, both programs', the metainfo's newest release, the
#    changelog's and the manual pages';
#  - the package's files, the manual pages as man renders them, and the bash completion;
#  - installing it with apt onto this machine, using both programs from /usr/bin and starting
#    the window from the menu entry's Exec line on a virtual X server, then purging it: nothing
#    of it may be left and the installed packages must be as they were. This part needs root
#    (or sudo without a password) and is skipped otherwise.
# Called by scripts/test.sh after the default build's tests.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
cd "$root"
start=$SECONDS
failures=0
fail() {
  echo "package-tests: FAIL: $*" >&2
  failures=$((failures + 1))
}
ok() { echo "package-tests: ok: $*"; }

app_id=$(sed -n 's/^set(ORVELO_APP_ID "\(.*\)")$/\1/p' CMakeLists.txt)
version=$(sed -n 's/^project(orvelo VERSION \([0-9.]*\) .*/\1/p' CMakeLists.txt)
[[ -n "$app_id" && -n "$version" ]] || { echo "package-tests: cannot read the app id or version from CMakeLists.txt" >&2; exit 1; }
desktop=packaging/$app_id.desktop
metainfo=packaging/$app_id.metainfo.xml

deb=$(scripts/package.sh --no-deps)
[[ "$(basename "$deb")" == "orvelo_${version}_amd64.deb" ]] || fail "package named $(basename "$deb"), not orvelo_${version}_amd64.deb"

# --- metadata -------------------------------------------------------------------------------
desktop-file-validate "$desktop" && ok "desktop-file-validate" || fail "desktop-file-validate $desktop"
appstreamcli validate --no-net --strict "$metainfo" >/dev/null && ok "appstreamcli validate" ||
  { appstreamcli validate --no-net "$metainfo" >&2 || true; fail "appstreamcli validate $metainfo"; }
grep -q "^Icon=$app_id$" "$desktop" || fail "$desktop: Icon is not $app_id"
grep -q "<launchable type=\"desktop-id\">$app_id.desktop</launchable>" "$metainfo" ||
  fail "$metainfo: launchable is not $app_id.desktop"
grep -q "<modalias>usb:v1EA7p005A\*</modalias>" "$metainfo" || fail "$metainfo: no modalias of the device"
# Screenshots are served from the repository itself.
for url in $(grep -o '<image[^>]*>[^<]*</image>' "$metainfo" | sed 's/<[^>]*>//g'); do
  [[ -f "${url#https://raw.githubusercontent.com/orvelo/orvelo/main/}" ]] ||
    fail "$metainfo: screenshot $url is not a file of the repository"
done

# One version for everything a user sees.
check_version() {  # what, found
  [[ "$2" == "$version" ]] || fail "$1 says version '$2', the project $version"
}
check_version "build/bin/orvelo --version" "$(build/bin/orvelo --version | sed -n 's/^orvelo //p')"
check_version "build/bin/orvelo-cli --version" "$(build/bin/orvelo-cli --version | sed -n 's/^orvelo-cli //p')"
check_version "the newest release in $metainfo" \
  "$(grep -o '<release version="[^"]*"' "$metainfo" | head -1 | sed 's/.*"\(.*\)"/\1/')"
check_version "packaging/changelog" "$(sed -n '1s/^orvelo (\([^)]*\)).*/\1/p' packaging/changelog)"
for page in packaging/orvelo.1 packaging/orvelo-cli.1; do
  check_version "$page" "$(sed -n 's/^\.TH .* "orvelo \([^"]*\)".*/\1/p' "$page")"
done

# --- the package ----------------------------------------------------------------------------
# Overrides in the package are honoured; what lintian says is shown either way.
if lintian --fail-on error,warning --display-level '>=warning' "$deb" >&2; then
  ok "lintian"
else
  fail "lintian $deb"
fi

contents=$(dpkg-deb -c "$deb" | awk '{print $6}' | sed 's|^\./|/|')
expected=(
  /usr/bin/orvelo /usr/bin/orvelo-cli
  /usr/lib/udev/rules.d/70-orvelo.rules
  "/usr/share/applications/$app_id.desktop"
  "/usr/share/metainfo/$app_id.metainfo.xml"
  "/usr/share/icons/hicolor/scalable/apps/$app_id.svg"
  /usr/share/man/man1/orvelo.1.gz /usr/share/man/man1/orvelo-cli.1.gz
  /usr/share/bash-completion/completions/orvelo-cli
  /usr/share/doc/orvelo/copyright /usr/share/doc/orvelo/changelog.gz
)
for size in 16 24 32 48 64 128 256; do expected+=("/usr/share/icons/hicolor/${size}x${size}/apps/$app_id.png"); done
missing=0
for f in "${expected[@]}"; do
  grep -qxF "$f" <<<"$contents" || { fail "the package lacks $f"; missing=1; }
done
[[ $missing -eq 0 ]] && ok "the package holds its ${#expected[@]} files in Debian's places"
control=$(dpkg-deb -f "$deb")
grep -q '^Recommends: .*fonts-noto-cjk' <<<"$control" || fail "the package does not recommend fonts-noto-cjk"
grep -q '^Depends: .*libqt6widgets6' <<<"$control" || fail "the package's dependencies lack the Qt libraries"

# The manual pages as man shows them: no roff warnings, every command and option present.
for page in orvelo orvelo-cli; do
  warnings=$(LC_ALL=C.UTF-8 MANWIDTH=80 man --warnings -E UTF-8 -l "packaging/$page.1" 2>&1 >/dev/null || true)
  [[ -z "$warnings" ]] || fail "man $page: $warnings"
done
# Every option and command has its own entry: a line of its own that starts with it.
has_entry() {  # page text, word
  grep -qE -- "^ +([^ ]+, )?$2([ ,=]|\$)" <<<"$1"
}
cli_page=$(LC_ALL=C.UTF-8 MANWIDTH=200 man -l packaging/orvelo-cli.1 2>/dev/null)
help_words=$(build/bin/orvelo-cli --help | grep -oE '^  (--[a-z-]+|[a-z][a-z-]+)' | tr -d ' ')
for word in $help_words -h --slot -o --output --preview --frames --dump; do
  has_entry "$cli_page" "$word" || fail "orvelo-cli(1) has no entry for $word"
done
gui_page=$(LC_ALL=C.UTF-8 MANWIDTH=200 man -l packaging/orvelo.1 2>/dev/null)
for word in $(build/bin/orvelo --help | grep -oE '^  --[a-z-]+') -h; do
  has_entry "$gui_page" "$word" || fail "orvelo(1) has no entry for $word"
done
for page in "$cli_page" "$gui_page"; do
  for status in 0 1 2; do
    grep -qE "^ +$status +[A-Z]" <<<"$page" || fail "a manual page lacks exit status $status"
  done
done
grep -qE "^ +3 +[A-Z]" <<<"$cli_page" || fail "orvelo-cli(1) lacks exit status 3"

# Completion: the commands, a command's words, an option's values.
complete_words() {  # words of the command line, the last being completed
  bash -c '
    source /usr/share/bash-completion/bash_completion
    source packaging/orvelo-cli.bash-completion
    COMP_WORDS=("$@"); COMP_CWORD=$(($# - 1)); COMP_LINE="$*"; COMP_POINT=${#COMP_LINE}
    _orvelo_cli orvelo-cli "${COMP_WORDS[COMP_CWORD]}" "${COMP_WORDS[COMP_CWORD-1]}"
    printf "%s\n" "${COMPREPLY[@]}" | sort | tr "\n" " "' completion "$@"
}
check_completion() {  # expected, words...
  local want=$1
  shift
  local got
  got=$(complete_words "$@")
  [[ "$got" == "$want" ]] || fail "completing '$*' gives '$got', not '$want'"
}
check_completion "send-firmware send-picture " orvelo-cli se
check_completion "--serial --simulate-device " orvelo-cli --s
check_completion "charging normal " orvelo-cli --simulate-device battery ""
check_completion "1 2 " orvelo-cli send-picture --slot ""
check_completion "--frames " orvelo-cli --serial /dev/ttyS0 convert x.jpg --fr
[[ $failures -eq 0 ]] && ok "manual pages and completion"

# Source installs (cmake --install) get the same files; the rule goes where udev reads it for
# the prefix: beside the distribution's rules for /usr, the administrator's otherwise.
stage=$(mktemp -d)
failures_before=$failures
DESTDIR=$stage/local cmake --install build >/dev/null
DESTDIR=$stage/usr cmake --install build --prefix /usr >/dev/null
for f in etc/udev/rules.d/70-orvelo.rules usr/local/bin/orvelo-cli usr/local/share/man/man1/orvelo.1.gz \
  "usr/local/share/applications/$app_id.desktop"; do
  [[ -f "$stage/local/$f" ]] || fail "cmake --install (prefix /usr/local) does not install /$f"
done
staged_usr=$(cd "$stage/usr" && find . -type f -printf '/%P\n' | sort)
[[ "$staged_usr" == "$(grep -v '/$' <<<"$contents" | sort)" ]] ||
  fail "cmake --install --prefix /usr and the package differ:"$'\n'"$(diff <(echo "$staged_usr") <(grep -v '/$' <<<"$contents" | sort) || true)"
rm -rf "$stage"
[[ $failures -eq $failures_before ]] && ok "cmake --install for /usr/local and for /usr"

# The maintainer scripts, against a stand-in udevadm and udev control socket: udev reloads its
# rules and re-triggers hidraw on install and removal, and nothing is called where udev does
# not run or udevadm is missing; a failing udevadm does not fail the package's installation.
# The scripts run with a PATH of this check's own, never the system's: the machine's own udev
# (installed or not, running or not) must neither be called nor change the answer.
scripts_dir=$(mktemp -d)
(
  cd "$scripts_dir"
  # The tools the scripts need, and nothing else; udevadm stands in a folder of its own.
  mkdir tools udev
  ln -s "$(command -v sh)" tools/sh
  printf '#!/bin/sh\necho "udevadm $*" >>calls\nexit ${UDEVADM_STATUS:-0}\n' >udev/udevadm
  chmod +x udev/udevadm
  for script in postinst postrm; do
    sed "s|/run/udev/control|$scripts_dir/control|" "$root/packaging/debian/$script" >"$script"
  done
  reload="udevadm control --reload-rules;udevadm trigger --subsystem-match=hidraw --action=change;"
  run() {  # udevadm (works, fails, none), socket (yes, no), expected calls, script arguments
    local udevadm=$1 socket=$2 want=$3 path=$PWD/tools
    shift 3
    [[ "$udevadm" == none ]] || path=$PWD/udev:$path
    rm -f control
    [[ "$socket" == no ]] || python3 -c 'import socket; socket.socket(socket.AF_UNIX).bind("control")'
    [[ "$want" == reload ]] && want=$reload
    [[ "$want" == - ]] && want=""
    : >calls
    PATH=$path UDEVADM_STATUS=$([[ "$udevadm" == fails ]] && echo 1 || echo 0) sh "$@" ||
      echo "$* exited with $?" >>calls
    [[ "$(tr '\n' ';' <calls)" == "$want" ]] || echo "maintainer script $* with udevadm $udevadm" \
      "and socket $socket: '$(tr '\n' ';' <calls)', not '$want'" >&2
  }
  while read -r udevadm socket want args; do
    [[ -z "$udevadm" || "$udevadm" == "#"* ]] || run "$udevadm" "$socket" "$want" $args
  done <<'CASES'
# udevadm socket calls  script
# udev running: udevadm and its control socket (a desktop)
works    yes    reload  postinst configure
works    yes    reload  postrm remove
works    yes    reload  postrm purge
works    yes    -       postrm upgrade
fails    yes    reload  postinst configure
fails    yes    reload  postrm purge
# udev installed but not running: udevadm without the socket (a container, a chroot, CI)
works    no     -       postinst configure
works    no     -       postrm purge
# without udev: no udevadm, even where a socket is there
none     no     -       postinst configure
none     yes    -       postinst configure
none     yes    -       postrm purge
CASES
) 2>"$scripts_dir/errors"
if [[ -s "$scripts_dir/errors" ]]; then
  fail "$(cat "$scripts_dir/errors")"
else
  ok "maintainer scripts"
fi
rm -rf "$scripts_dir"

# --- install, use, purge ----------------------------------------------------------------------
if [[ $(id -u) -eq 0 ]]; then
  as_root=()
elif command -v sudo >/dev/null && sudo -n true 2>/dev/null; then
  as_root=(sudo -n)
else
  as_root=(skip)
fi
if [[ "${as_root[*]-}" == skip ]]; then
  echo "package-tests: install test skipped: it needs root or sudo without a password"
elif dpkg-query -W -f='${db:Status-Status}' orvelo 2>/dev/null | grep -qv '^not-installed$'; then
  echo "package-tests: install test skipped: a package orvelo is already on this machine"
else
  apt_get=("${as_root[@]}" env DEBIAN_FRONTEND=noninteractive apt-get -y -q -o DPkg::Lock::Timeout=300)
  installed() { dpkg-query -W -f='${Package}:${Architecture} ${Version} ${db:Status-Abbrev}\n' | sort; }
  before=$(installed)
  abs_deb="$root/$deb"
  # apt must bring nothing but orvelo: whatever else it would add could not be taken away
  # again without guessing.
  plan=$("${apt_get[@]}" install -s "$abs_deb" 2>/dev/null | sed -n 's/^Inst \([^ ]*\).*/\1/p' | tr '\n' ' ')
  if [[ "$plan" != "orvelo " ]]; then
    fail "installing the package would also install: ${plan/orvelo /}(scripts/install-deps.sh should install them)"
  else
    work=$(mktemp -d)
    window_pid="" xvfb_pid=""
    # Whatever happens, the machine is left without orvelo and without the test's processes.
    cleanup() {
      [[ -z "$window_pid" ]] || kill "$window_pid" 2>/dev/null || true
      [[ -z "$xvfb_pid" ]] || kill "$xvfb_pid" 2>/dev/null || true
      "${apt_get[@]}" purge orvelo >/dev/null 2>&1 || true
      rm -rf "$work"
    }
    trap cleanup EXIT
    if "${apt_get[@]}" install "$abs_deb" >"$work/apt.log" 2>&1; then
      ok "apt-get install ./$(basename "$deb")"
    else
      cat "$work/apt.log" >&2
      fail "apt-get install $deb"
    fi
    dpkg -L orvelo >"$work/files"
    check_version "/usr/bin/orvelo --version" "$(/usr/bin/orvelo --version | sed -n 's/^orvelo //p')"
    check_version "/usr/bin/orvelo-cli --version" "$(/usr/bin/orvelo-cli --version | sed -n 's/^orvelo-cli //p')"
    /usr/bin/orvelo-cli list >"$work/list" 2>&1 || { cat "$work/list" >&2; fail "orvelo-cli list"; }
    testdata=$(scripts/testdata-folder.sh)
    (
      cd "$work"
      /usr/bin/orvelo-cli convert "$testdata/jpeg/baseline/ijg_testorig_420_227x149.jpg" >convert.log 2>&1 &&
        /usr/bin/orvelo-cli --simulate-device send-picture jpg.bin >send.log 2>&1 &&
        grep -q "simulated device: picture 2 holds $(stat -c %s jpg.bin) bytes" send.log
    ) || { cat "$work"/*.log >&2; fail "orvelo-cli convert and --simulate-device send-picture"; }
    cmp -s /usr/lib/udev/rules.d/70-orvelo.rules packaging/70-orvelo.rules ||
      fail "the udev rule is not in /usr/lib/udev/rules.d"
    # The window, started as the menu starts it, on a virtual X server: it must open, and carry
    # the window class by which the menu entry knows it.
    exec_line=$(sed -n 's/^Exec=//p' "/usr/share/applications/$app_id.desktop")
    wm_class=$(sed -n 's/^StartupWMClass=//p' "/usr/share/applications/$app_id.desktop")
    Xvfb -displayfd 3 -screen 0 1024x768x24 -nolisten tcp 3>"$work/display" 2>/dev/null &
    xvfb_pid=$!
    for _ in $(seq 100); do [[ -s "$work/display" ]] && break; sleep 0.1; done
    export_display=":$(cat "$work/display")"
    (cd "$work" && exec env DISPLAY="$export_display" $exec_line --simulate-device >window.log 2>&1) &
    window_pid=$!
    props=""
    for _ in $(seq 300); do
      props=$(xprop -display "$export_display" -name QUORVANE WM_CLASS 2>/dev/null) && break
      kill -0 "$window_pid" 2>/dev/null || break
      sleep 0.1
    done
    if [[ "$props" == *"\"$wm_class\""* ]]; then
      ok "the window opened from the menu entry's Exec line ($exec_line): $props"
    else
      cat "$work/window.log" >&2
      fail "the window from the menu entry's Exec line ($exec_line) did not open with class $wm_class: ${props:-no window}"
    fi
    # Ended as the desktop ends it at log-out.
    kill -TERM "$window_pid" 2>/dev/null || true
    wait "$window_pid" || fail "the window did not end cleanly on SIGTERM"
    window_pid=""
    kill "$xvfb_pid" 2>/dev/null || true
    wait "$xvfb_pid" 2>/dev/null || true
    xvfb_pid=""

    "${apt_get[@]}" purge orvelo >"$work/apt.log" 2>&1 || { cat "$work/apt.log" >&2; fail "apt-get purge orvelo"; }
    left=()
    while IFS= read -r f; do
      [[ -e "$f" && ! -d "$f" ]] && left+=("$f")
    done <"$work/files"
    [[ ${#left[@]} -eq 0 ]] || fail "left after purging: ${left[*]}"
    for d in /usr/share/doc/orvelo /usr/share/bash-completion/completions/orvelo-cli; do
      [[ ! -e "$d" ]] || fail "left after purging: $d"
    done
    after=$(installed)
    if [[ "$before" == "$after" ]]; then
      ok "installed, used and purged; the installed packages are as they were"
    else
      fail "the installed packages differ after the test:"$'\n'"$(diff <(echo "$before") <(echo "$after") || true)"
    fi
    trap - EXIT
    rm -rf "$work"
  fi
fi

echo "package-tests: $((SECONDS - start)) s"
if [[ $failures -ne 0 ]]; then
  echo "package-tests: $failures check(s) failed" >&2
  exit 1
fi
