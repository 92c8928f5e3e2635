#!/usr/bin/env bash
# Builds the libFuzzer targets (tests/fuzz/*_fuzzer.cpp) with clang, AddressSanitizer and
# UndefinedBehaviorSanitizer, runs each for a while from its seed corpus, and prints what
# each one did: executions, speed, coverage (edges and features) and corpus size.
#
#   tools/fuzz.sh [-t SECONDS] [-j JOBS] [-B BUILD_DIR] [--no-build | --build-only]
#                 [--build-also TARGET]... [TARGET...]
#
#   -t SECONDS      time per target (default 60)
#   -j JOBS         targets run at the same time (default 1; one per core is the most that helps)
#   -B DIR          build folder (default build-fuzz, configured here on first use)
#   --no-build      use the programs already in DIR/fuzz
#   --build-only    build, run nothing
#   --build-also T  build the CMake target T too (the sanitizer stage adds the unit tests)
#   TARGET          names such as url_parsers or url_parsers_fuzzer (default: all)
#
# Inputs found along the way are kept in DIR/fuzz-corpus/<name> for the next run; a crash,
# a timeout or a failed check leaves the input in DIR/fuzz-artifacts and makes the script
# exit 1 after printing the target's report.
set -euo pipefail
cd "$(dirname "$0")/.."
src=$(pwd)

seconds=60
jobs=1
build=build-fuzz
do_build=1
do_run=1
also=()
targets=()
while [ $# -gt 0 ]; do
  case "$1" in
    -t) seconds=$2; shift 2 ;;
    -j) jobs=$2; shift 2 ;;
    -B) build=$2; shift 2 ;;
    --no-build) do_build=0; shift ;;
    --build-only) do_run=0; shift ;;
    --build-also) also+=("$2"); shift 2 ;;
    -h|--help) awk 'NR > 1 && /^#/ { sub(/^# ?/, ""); print; next } NR > 1 { exit }' "$0"; exit 0 ;;
    -*) echo "fuzz.sh: unknown option $1" >&2; exit 2 ;;
    *) targets+=("${1%_fuzzer}"); shift ;;
  esac
done
case "$seconds$jobs" in *[!0-9]*) echo "fuzz.sh: -t and -j take whole numbers" >&2; exit 2 ;; esac

if [ ${#targets[@]} -eq 0 ]; then
  for f in tests/fuzz/*_fuzzer.cpp; do
    name=$(basename "$f" .cpp)
    targets+=("${name%_fuzzer}")
  done
fi
for t in "${targets[@]}"; do
  [ -f "tests/fuzz/${t}_fuzzer.cpp" ] || { echo "fuzz.sh: no target $t (tests/fuzz/${t}_fuzzer.cpp)" >&2; exit 2; }
done

if [ $do_build -eq 1 ]; then
  if [ ! -f "$build/build.ninja" ]; then
    command -v clang++ >/dev/null || { echo "fuzz.sh: clang++ is missing (apt-get install clang libclang-rt-14-dev)" >&2; exit 2; }
    # -O1 keeps the sanitizers' reports readable and the build quick; the engine's web
    # process extension and the benchmarks are not needed here. Sources are compiled eight
    # to a unit (a unity build): the JSON library, the test framework and the sanitizers'
    # checks of their inline code are then compiled once per eight files instead of once
    # per file (eight of the stores' sources took 42 s of processor time one by one, 26 s
    # as one unit).
    CC=clang CXX=clang++ cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Debug \
      "-DCMAKE_C_FLAGS_DEBUG=-O1 -gline-tables-only" "-DCMAKE_CXX_FLAGS_DEBUG=-O1 -gline-tables-only" \
      -DMIREVO_SANITIZE=ON -DMIREVO_FUZZ=ON -DMIREVO_BENCH=OFF -DMIREVO_PCH=ON \
      -DCMAKE_UNITY_BUILD=ON -DCMAKE_UNITY_BUILD_BATCH_SIZE=8 >/dev/null
  fi
  if ! grep -q '^MIREVO_FUZZ:BOOL=ON' "$build/CMakeCache.txt"; then
    echo "fuzz.sh: $build is a build without the fuzz targets; name another folder with -B" >&2
    exit 2
  fi
  # One compile per core: the sanitizer builds of the larger sources take much memory.
  cmake --build "$build" -j "$(nproc)" --target "${targets[@]/%/_fuzzer}" "${also[@]}"
fi
[ $do_run -eq 1 ] || exit 0

mkdir -p "$build/fuzz-corpus" "$build/fuzz-artifacts" "$build/fuzz-logs"
# The JavaScript runtime of the URL parser leaks nothing per input but keeps process-long
# allocations, so leaks are not looked for; every other fault stops the run.
export ASAN_OPTIONS=${ASAN_OPTIONS:-detect_leaks=0:abort_on_error=1:symbolize=1}
export UBSAN_OPTIONS=${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}

run_one() {
  local t=$1 corpus="$build/fuzz-corpus/$t" log="$build/fuzz-logs/$t.log"
  local seeds=() dict=()
  mkdir -p "$corpus"
  [ -d "tests/fuzz/corpus/$t" ] && seeds=("tests/fuzz/corpus/$t")
  [ -f "tests/fuzz/$t.dict" ] && dict=("-dict=tests/fuzz/$t.dict")
  "$build/fuzz/${t}_fuzzer" -max_total_time="$seconds" -timeout=20 -rss_limit_mb=4096 -print_final_stats=1 \
    -handle_usr1=0 -handle_usr2=0 -artifact_prefix="$build/fuzz-artifacts/$t-" "${dict[@]}" \
    "$corpus" "${seeds[@]}" >"$log" 2>&1
}

failed=()
running=0
pids=()
names=()
for t in "${targets[@]}"; do
  [ -x "$build/fuzz/${t}_fuzzer" ] || { echo "fuzz.sh: $build/fuzz/${t}_fuzzer is not built" >&2; exit 2; }
  run_one "$t" &
  pids+=($!)
  names+=("$t")
  running=$((running + 1))
  if [ $running -ge "$jobs" ]; then
    wait "${pids[0]}" || failed+=("${names[0]}")
    pids=("${pids[@]:1}")
    names=("${names[@]:1}")
    running=$((running - 1))
  fi
done
for i in "${!pids[@]}"; do
  wait "${pids[$i]}" || failed+=("${names[$i]}")
done

# libFuzzer's last status line ("#N DONE cov: C ft: F corp: U/S ...") and final statistics.
printf '%-20s %12s %9s %8s %8s %8s\n' target executions exec/s edges features corpus
for t in "${targets[@]}"; do
  log="$build/fuzz-logs/$t.log"
  execs=$(sed -n 's/^stat::number_of_executed_units: *//p' "$log" | tail -1)
  speed=$(sed -n 's/^stat::average_exec_per_sec: *//p' "$log" | tail -1)
  status=$(grep -E '^#[0-9]+' "$log" | tail -1 || true)
  cov=$(sed -n 's/.* cov: \([0-9]*\).*/\1/p' <<<"$status")
  ft=$(sed -n 's/.* ft: \([0-9]*\).*/\1/p' <<<"$status")
  corp=$(sed -n 's/.* corp: \([0-9]*\).*/\1/p' <<<"$status")
  printf '%-20s %12s %9s %8s %8s %8s\n' "$t" "${execs:-?}" "${speed:-?}" "${cov:-?}" "${ft:-?}" "${corp:-?}"
done

if [ ${#failed[@]} -gt 0 ]; then
  for t in "${failed[@]}"; do
    echo
    echo "=== $t failed; its report ($build/fuzz-logs/$t.log):"
    grep -v '^#[0-9]' "$build/fuzz-logs/$t.log" | tail -60
  done
  echo
  echo "fuzz.sh: ${#failed[@]} of ${#targets[@]} targets failed: ${failed[*]} (inputs in $build/fuzz-artifacts)"
fi
echo "fuzz.sh: ${#targets[@]} targets, ${seconds}s each"
echo "fuzz: $(( ${#targets[@]} - ${#failed[@]} )) passed, ${#failed[@]} failed"
[ ${#failed[@]} -eq 0 ]
