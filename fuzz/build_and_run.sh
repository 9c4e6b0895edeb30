#!/usr/bin/env bash
# Builds the libFuzzer targets (the "fuzz" CMake preset: clang) in build-fuzz/ and runs each one
# for SECONDS on a temporary copy of its seed corpus, so the checked-in corpus never changes
# under a run.
#   fuzz/build_and_run.sh [SECONDS]      (default 60)
# Exits non-zero when a target crashes, a sanitizer reports, or an invariant breaks; the
# failing input is kept in build-fuzz/artifacts/<target>/.
# MOSSGRAB_FUZZ_STRICT=1 adds the checks for the gaps the code still has (see README.md);
# FUZZ_JOBS sets the build's parallelism (default 1).
set -uo pipefail

SECONDS_PER_TARGET=${1:-60}
if ! [[ $SECONDS_PER_TARGET =~ ^[1-9][0-9]*$ ]]; then
  echo "usage: $0 [SECONDS]   (a whole number of seconds per target)" >&2
  exit 2
fi

HERE=$(cd "$(dirname "$0")" && pwd)
source "$HERE/../tools/common.sh"
BUILD=$MOSSGRAB_ROOT/build-fuzz
TARGETS=(watchpage_scan webpage_video proxy_environment drop_text)

# A missing runtime shows up as a baffling link error; name the package instead.
if ! command -v clang++ >/dev/null; then
  echo "clang++ not found; it comes with the Debian package clang (clang-14)" >&2
  exit 2
fi
RUNTIME="$(clang++ -print-resource-dir)/lib/linux/libclang_rt.fuzzer-$(uname -m).a"
if [ ! -f "$RUNTIME" ]; then
  echo "libFuzzer runtime missing ($RUNTIME); it comes with the Debian package libclang-rt-14-dev" >&2
  exit 2
fi

WORK=$(mktemp -d "${TMPDIR:-/tmp}/mossgrab-fuzz.XXXXXX")
trap 'rm -rf "$WORK"' EXIT

if ! configure_and_build fuzz "$BUILD" -j "${FUZZ_JOBS:-1}" --target fuzzers >"$WORK/build.log" 2>&1; then
  cat "$WORK/build.log" >&2
  echo "fuzz build failed" >&2
  exit 2
fi
# Warnings are worth seeing even when the build goes through.
grep -E 'warning:' "$WORK/build.log" >&2 || true

if command -v llvm-symbolizer >/dev/null; then
  export ASAN_SYMBOLIZER_PATH=${ASAN_SYMBOLIZER_PATH:-$(command -v llvm-symbolizer)}
fi
export ASAN_OPTIONS=${ASAN_OPTIONS:-detect_leaks=1}
export UBSAN_OPTIONS=${UBSAN_OPTIONS:-halt_on_error=1:print_stacktrace=1}
# Qt must not look for a display or a session bus; the drop target never opens a window.
export QT_QPA_PLATFORM=offscreen

status=0
for target in "${TARGETS[@]}"; do
  corpus=$WORK/$target/corpus
  artifacts=$BUILD/artifacts/$target
  log=$WORK/$target/log
  mkdir -p "$corpus" "$artifacts"
  cp -R "$HERE/corpus/$target/." "$corpus/"

  args=(-max_total_time="$SECONDS_PER_TARGET" -timeout=10 -rss_limit_mb=2048
        -print_final_stats=1 -artifact_prefix="$artifacts/")
  [ -f "$HERE/dict/$target.dict" ] && args+=(-dict="$HERE/dict/$target.dict")

  "$BUILD/fuzz/$target" "${args[@]}" "$corpus" >"$log" 2>&1
  rc=$?

  runs=$(grep -Eo 'stat::number_of_executed_units: [0-9]+' "$log" | grep -Eo '[0-9]+$' | tail -1)
  if [ $rc -eq 0 ] && ! grep -Eq 'ERROR: (AddressSanitizer|LeakSanitizer|UndefinedBehaviorSanitizer|libFuzzer)|runtime error:|INVARIANT BROKEN' "$log"; then
    result=ok
  else
    result=FAILED
    status=1
  fi
  printf '%-18s %10s runs  %s\n' "$target" "${runs:-?}" "$result"

  if [ "$result" = FAILED ]; then
    {
      echo "---- $target (exit $rc): report"
      grep -E -A40 'INVARIANT BROKEN|ERROR: (AddressSanitizer|LeakSanitizer|UndefinedBehaviorSanitizer|libFuzzer)|runtime error:' "$log" | head -80
      for input in $(grep -Eo 'Test unit written to [^ ]+' "$log" | awk '{print $5}'); do
        echo "---- input $input (hex, first 512 bytes):"
        head -c 512 "$input" | od -An -tx1 -v | tr -d ' \n'
        echo
      done
      echo "---- reproduce: $BUILD/fuzz/$target <input>"
    } >&2
  fi
done
exit $status
