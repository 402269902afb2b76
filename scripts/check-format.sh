#!/usr/bin/env bash
# Checks that every C++ file of the repository is as clang-format (the repository's .clang-format) would
# write it, and names the ones that are not. Fixes nothing: run `clang-format -i FILE` on them.
# Debian 12's clang-format 14 is the one the style is kept with; another version may disagree.
set -euo pipefail
cd "$(dirname "$0")/.."
format=$(command -v clang-format-14 || command -v clang-format || true)
if [[ -z "$format" ]]; then
  echo "check-format: clang-format is not installed (scripts/install-deps.sh installs it)" >&2
  exit 1
fi
patterns=('*.c' '*.cc' '*.cpp' '*.cxx' '*.h' '*.hpp')
if git rev-parse --is-inside-work-tree >/dev/null 2>&1; then
  # Tracked files and new ones not yet added (those git does not ignore).
  mapfile -d "" files < <(git ls-files -z --cached --others --exclude-standard -- "${patterns[@]}")
else
  # An unpacked source archive: the project's own folders.
  mapfile -d '' files < <(find src tests bench fuzz scripts -type f \( -name '*.c' -o \
    -name '*.cc' -o -name '*.cpp' -o -name '*.cxx' -o -name '*.h' -o -name '*.hpp' \) -print0)
fi
# A tracked file deleted from the working tree is no longer there to check.
present=()
for f in "${files[@]}"; do [[ -f "$f" ]] && present+=("$f"); done
files=("${present[@]}")
# Without files clang-format would wait for its standard input.
[[ ${#files[@]} -gt 0 ]] || { echo "check-format: no C++ files found" >&2; exit 1; }
# One run over all files (one process a file takes many times longer); each finding is
# reported as "FILE:LINE:COLUMN: error: ...".
unformatted=()
if ! report=$("$format" --dry-run --Werror --style=file "${files[@]}" 2>&1); then
  mapfile -t unformatted < <(sed -n 's/^\(.*\):[0-9]*:[0-9]*: error: .*/\1/p' <<<"$report" | sort -u)
  # A failure that names no file (a bad .clang-format, say) is still a failure.
  [[ ${#unformatted[@]} -gt 0 ]] || { echo "$report" >&2; exit 1; }
fi
if [[ ${#unformatted[@]} -gt 0 ]]; then
  echo "check-format: not formatted by the repository's style (clang-format -i FILE fixes it):" >&2
  printf '  %s\n' "${unformatted[@]}" >&2
  exit 1
fi
echo "check-format: ${#files[@]} files formatted"
