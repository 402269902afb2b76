#!/usr/bin/env bash
# Runs every benchmark of bench/, each beside its peer in the same run, and prints one table:
# each figure we hold ourselves to, what this run measured, the limit, and whether it was met.
# The benchmarks' own output is kept in build/bench/<name>.txt for reading. Not part of the
# test command: timings depend on how busy the machine is (`uptime` is printed with the table).
#
#   scripts/bench.sh [--no-windows]    --no-windows: leaves out the Windows window under Wine
#
# A new figure is a function below that runs its benchmark and calls `figure` once per line.
set -euo pipefail
shopt -s inherit_errexit
root="$(cd "$(dirname "$0")/.." && pwd)"
cd "$root"
windows=1
case "${1:-}" in
  "") ;;
  --no-windows) windows=0 ;;
  *)
    echo "usage: scripts/bench.sh [--no-windows]" >&2
    exit 2
    ;;
esac

scripts/build.sh default >/dev/null
bin=build/bin
logs=build/bench
mkdir -p "$logs"

rows=()
# figure NAME MEASURED LIMIT [WORSE]: one line of the table; MEASURED and LIMIT are numbers
# (ratios or microseconds), met when MEASURED <= LIMIT (or >= with WORSE=below); LIMIT "-" for
# a peer's figure shown beside ours.
figure() {
  local name=$1 measured=$2 limit=$3 worse=${4:-above} met
  if [[ "$limit" == - ]]; then
    met=""
  elif [[ -z "$measured" ]]; then
    met="no figure"
    measured="-"
  elif awk -v m="$measured" -v l="$limit" -v w="$worse" \
    'BEGIN { exit !((w == "above" && m <= l) || (w == "below" && m >= l)) }'; then
    met=met
  else
    met="NOT met"
  fi
  rows+=("$(printf '%-62s %10s %8s  %s' "$name" "$measured" "$limit" "$met")")
}

# run NAME COMMAND...: runs a benchmark, shows its output and keeps it in $logs/NAME.txt.
run() {
  local name=$1
  shift
  echo "== $name" >&2
  # A benchmark that finds its own goal missed exits non-zero: the table below says so, and the
  # benchmarks after it still run.
  "$@" 2>&1 | tee "$logs/$name.txt" >&2 || true
}

# The same number from every line of a log that matches a pattern, largest first.
largest() {  # log, sed expression printing the number
  sed -n "$2" "$1" | sort -g -r | head -n1
}

# A host's own CPU time per 250-byte frame of a download on the USB timing model: beyond a bare
# host writing the same reports to the same simulated device; beside it the bare virtual bus's
# on the same model, with no device behind it.
bench_download() {
  run download "$bin/download_bench" --benchmark_filter=UsbTiming
  local log=$logs/download.txt
  figure "host's own CPU per download frame, USB timing model (us)" \
    "$(sed -n 's/^host cpu per frame: \([-0-9.]*\) us.*/\1/p' "$log")" 50
  figure "  the whole download's CPU per frame (us)" \
    "$(sed -n 's/^download cpu per frame: \([0-9.]*\) us.*/\1/p' "$log")" -
  figure "  a bare host's CPU per frame, same device and model (us)" \
    "$(sed -n 's/^bare host cpu per frame: \([0-9.]*\) us.*/\1/p' "$log")" -
  figure "  the bare virtual bus's CPU per frame, same model (us)" \
    "$(sed -n 's/^bare bus cpu per frame: \([0-9.]*\) us.*/\1/p' "$log")" -
  figure "  the host's own context switches per frame" \
    "$(sed -n 's/^host cpu per frame: .*, \([-0-9.]*\) context switches.*/\1/p' "$log")" -
}

# orvelo.exe's start to its first painted window under Wine beside a bare Win32 dialog's.
bench_window_start() {
  run window_start scripts/windows-bench.sh 10
  figure "orvelo.exe start / bare Win32 dialog, under Wine" \
    "$(sed -n 's/^start to first painted window.*ratio \([0-9.]*\).*/\1/p' "$logs/window_start.txt")" 1.5
}

# Photos converted by whole orvelo-cli processes: stretched beside djpeg's full decode,
# smoothed beside ImageMagick's reduced-size path; and the decoder alone on one and two threads.
bench_photos() {
  run photos "$bin/smooth_convert_bench" 7
  local log=$logs/photos.txt photo
  for photo in "12 MP" "8.3 MP"; do
    figure "$photo photo: orvelo-cli convert / djpeg, whole processes" \
      "$(sed -n "s|^  $photo: convert / djpeg: wall \([0-9.]*\).*|\1|p" "$log")" 0.6
    figure "$photo photo: convert --smooth / ImageMagick jpeg:size" \
      "$(sed -n "s|^  $photo: smooth / ImageMagick: wall \([0-9.]*\).*|\1|p" "$log")" 0.45
  done
  figure "  orvelo-cli start / a bare C++ program's" \
    "$(sed -n 's/^  start \/ bare program: wall \([0-9.]*\).*/\1/p' "$log")" -
  run jpeg_decode "$bin/jpeg_decode_bench"
  figure "  12 MP decode in process, two threads / one (wall)" \
    "$(sed -n 's/^fastest colour decode on two threads.*ratio to one thread \([0-9.]*\).*/\1/p' \
      "$logs/jpeg_decode.txt")" -
  figure "  12 MP with restarts, in process, two threads / one (wall)" \
    "$(sed -n 's/^fastest colour with restarts decode on two.*ratio to one thread \([0-9.]*\).*/\1/p' \
      "$logs/jpeg_decode.txt")" -
}

# Every frame of the 380-frame GIF rendered beside giflib's DGifSlurp of it, medians of five.
bench_gif_render() {
  run gif_render "$bin/picture_bench" --benchmark_filter=Gif --benchmark_repetitions=5 \
    --benchmark_enable_random_interleaving=true --benchmark_color=false
  figure "GIF rendering / giflib DGifSlurp, 380-frame GIF" \
    "$(sed -n 's/.*GIF rendering .*: ratio \([0-9.]*\).*/\1/p' "$logs/gif_render.txt")" 0.5
}

# Four GIFs fitted to the screen beside gifsicle --resize 160x128 -O2: the worst of the four.
bench_gif_fit() {
  run gif_fit "$bin/gif_fit_bench" "$logs" || true # its own verdict is the lines below
  local log=$logs/gif_fit.txt
  figure "GIF fit / gifsicle -O2, time (largest of 4 GIFs)" \
    "$(largest "$log" 's/.* time ratio \([0-9.]*\).*/\1/p')" 0.5
  figure "GIF fit / gifsicle -O2, size (largest of 4 GIFs)" \
    "$(largest "$log" 's/.* size ratio \([0-9.]*\).*/\1/p')" 1
  figure "GIF fit - gifsicle -O2, PSNR dB (smallest of 4 GIFs)" \
    "$(sed -n 's/.* PSNR \([-+0-9.]*\) dB.*/\1/p' "$log" | sort -g | head -n1)" 0 below
}

# The page in Debian's Chromium, headless (bench/web/page_bench.mjs): the 12 MP photo smoothed
# and the 380-frame GIF fitted, converted in the page beside orvelo-cli convert on the same file
# (medians of interleaved runs); the site's size compressed as a static host sends it; and the
# time from navigation until the page takes a file, beside a blank page's load.
bench_web() {
  local log=$logs/web.txt
  if ! scripts/build-web.sh >"$logs/web-build.txt" 2>&1; then
    echo "the page could not be built: see $logs/web-build.txt" | tee "$log" >&2
  elif ! (cd tests/web && if [[ ! -f node_modules/.package-lock.json ||
    package-lock.json -nt node_modules/.package-lock.json ]]; then
    PUPPETEER_SKIP_DOWNLOAD=1 npm ci --prefer-offline --no-audit --no-fund; fi) >&2; then
    echo "tests/web's packages could not be installed" | tee "$log" >&2
  else
    run web node bench/web/page_bench.mjs 7
  fi
  local photo="12 MP photo, smooth" gif="380-frame GIF, fitted"
  figure "page / orvelo-cli convert, $photo (Chromium)" \
    "$(sed -n "s|^$photo: page / native ratio \([0-9.]*\).*|\1|p" "$log")" 2.0
  figure "page / orvelo-cli convert, $gif (Chromium)" \
    "$(sed -n "s|^$gif: page / native ratio \([0-9.]*\).*|\1|p" "$log")" 2.0
  figure "the page's whole site, gzip -9 per file (KB)" \
    "$(sed -n 's/^site: .* gzip -9 \([0-9.]*\) KB.*/\1/p' "$log")" 1536
  figure "  brotli per file (KB)" "$(sed -n 's/^site: .* brotli \([0-9.]*\) KB.*/\1/p' "$log")" -
  local visit
  for visit in first second; do
    figure "page takes a file, $visit visit, from navigation (ms)" \
      "$(sed -n "s/^ready to take a file, $visit visit: page \([0-9.]*\) ms.*/\1/p" "$log")" -
    figure "  a blank page's load from the same server (ms)" \
      "$(sed -n "s/^ready to take a file, $visit visit: .* blank page \([0-9.]*\) ms.*/\1/p" "$log")" -
  done
}

bench_download
bench_photos
bench_gif_render
bench_gif_fit
bench_web
[[ $windows -eq 0 ]] || bench_window_start

echo
printf '%-62s %10s %8s  %s\n' "figure" "measured" "limit" "result"
printf '%s\n' "${rows[@]}"
echo "load while measuring: $(uptime | sed 's/.*load average/load average/')"
