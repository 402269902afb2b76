#!/usr/bin/env bash
# Fuzzes every parser of outside input: builds the "fuzz" preset (clang, ASan + UBSan +
# libFuzzer) and runs each target in turn for SECONDS (default 60), niced, on one core, from
# its seeds in fuzz/corpus/<target> with its dictionary from fuzz/dict/. What a run adds to a
# corpus stays in build-fuzz/corpus/<target> for the next run. Prints executions, rate and
# coverage per target. A crash, leak, time-out or memory blow-up is minimised and kept in
# fuzz/regressions/<target>/, which the ordinary tests replay (fuzz_replay.*); the script
# then exits non-zero.
#
#   scripts/fuzz.sh [SECONDS] [TARGET...]
#   FUZZ_RUNS=10000000 scripts/fuzz.sh 1800 frame_receiver_fuzz   # whichever ends first
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
cd "$root"
seconds=${1:-60}
shift || true
[[ "$seconds" =~ ^[0-9]+$ ]] || {
  echo "usage: scripts/fuzz.sh [SECONDS] [TARGET...]" >&2
  exit 2
}
all=(jpeg_decoder_fuzz gif_renderer_fuzz hid_report_descriptor_fuzz frame_receiver_fuzz
  sim_frames_fuzz port_names_fuzz conversion_fuzz)
targets=("$@")
[[ ${#targets[@]} -eq 0 ]] && targets=("${all[@]}")

nice -n 19 scripts/build.sh fuzz >/dev/null
bin=build-fuzz/bin
work=build-fuzz/fuzzing
mkdir -p "$work"
cat fuzz/dict/jpeg.dict fuzz/dict/gif.dict >"$work/conversion.dict"

dict_of() {
  case "$1" in
    jpeg_decoder_fuzz) echo fuzz/dict/jpeg.dict ;;
    gif_renderer_fuzz) echo fuzz/dict/gif.dict ;;
    conversion_fuzz) echo "$work/conversion.dict" ;;
    frame_receiver_fuzz | sim_frames_fuzz) echo fuzz/dict/frame.dict ;;
    port_names_fuzz) echo fuzz/dict/port_names.dict ;;
    *) echo "" ;;
  esac
}

max_len_of() {
  case "$1" in
    port_names_fuzz | hid_report_descriptor_fuzz) echo 1024 ;;
    frame_receiver_fuzz) echo 2048 ;;
    *) echo 4096 ;;
  esac
}

# Minimises each finding into fuzz/regressions/<target>/ under a name that says what it was.
keep_findings() {
  local target=$1 artifacts=$2 kept=0
  mkdir -p "fuzz/regressions/$target"
  for f in "$artifacts"/*; do
    [[ -f "$f" ]] || continue
    local kind name
    kind=$(basename "$f" | cut -d- -f1)
    name="fuzz/regressions/$target/$kind-$(sha1sum "$f" | cut -c1-12)"
    cp "$f" "$name"
    if [[ "$kind" == crash || "$kind" == leak ]]; then
      nice -n 19 "$bin/$target" -minimize_crash=1 -max_total_time=60 -runs=100000 \
        -exact_artifact_path="$name.min" "$f" >/dev/null 2>&1 || true
      [[ -s "$name.min" ]] && mv "$name.min" "$name"
      rm -f "$name.min"
    fi
    echo "  kept $name"
    kept=1
    rm -f "$f"
  done
  return $kept
}

printf '%-28s %14s %10s %8s %8s  %s\n' target executions exec/s cov ft findings
status=0
for target in "${targets[@]}"; do
  [[ -x "$bin/$target" ]] || {
    echo "no such target: $target" >&2
    exit 2
  }
  corpus="$work/corpus/$target"
  artifacts="$work/artifacts/$target"
  log="$work/$target.log"
  mkdir -p "$corpus" "$artifacts"
  args=(-max_total_time="$seconds" -max_len="$(max_len_of "$target")" -timeout=10
    -rss_limit_mb=2048 -print_final_stats=1 -artifact_prefix="$artifacts/")
  [[ -n "${FUZZ_RUNS:-}" ]] && args+=(-runs="$FUZZ_RUNS")
  dict=$(dict_of "$target")
  [[ -n "$dict" ]] && args+=(-dict="$dict")
  nice -n 19 "$bin/$target" "${args[@]}" "$corpus" "fuzz/corpus/$target" >"$log" 2>&1 || true
  runs=$(grep -o 'stat::number_of_executed_units: *[0-9]*' "$log" | grep -o '[0-9]*$' || echo 0)
  rate=$(grep -o 'stat::average_exec_per_sec: *[0-9]*' "$log" | grep -o '[0-9]*$' || echo 0)
  last=$(grep -E '^#[0-9]+.*cov: ' "$log" | tail -1)
  cov=$(sed -nE 's/.*cov: ([0-9]+).*/\1/p' <<<"$last")
  ft=$(sed -nE 's/.*ft: ([0-9]+).*/\1/p' <<<"$last")
  findings=none
  if ! keep_findings "$target" "$artifacts" >"$work/$target.kept"; then
    findings="$(wc -l <"$work/$target.kept") kept (see $log)"
    status=1
  fi
  printf '%-28s %14s %10s %8s %8s  %s\n' "$target" "${runs:-0}" "${rate:-0}" "${cov:-?}" \
    "${ft:-?}" "$findings"
  cat "$work/$target.kept"
done
exit $status
