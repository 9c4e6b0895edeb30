#!/usr/bin/env bash
# The whole suite: a plain build, an ASan+UBSan build, the threaded suites under TSan, the
# Windows check, the fuzz targets, the documents check and the tests of our own tools.
# Prints one closing line "N passed, M failed" and exits non-zero on any failure.
set -uo pipefail
cd "$(dirname "$0")/.."
ROOT=$PWD
source "$ROOT/tools/common.sh"
JOBS=$(nproc)
passed=0
failed=0
status=0

webengine_test_environment
export QT_QPA_PLATFORM=offscreen

run_ctest() { # dir label-args...
  local dir=$1; shift
  local log="$dir/ctest.log"
  (cd "$dir" && ctest --output-on-failure -j "$JOBS" "$@") >"$log" 2>&1
  local rc=$?
  tail -n 40 "$log"
  local total fails
  total=$(grep -Eo 'tests passed, [0-9]+ tests failed out of [0-9]+' "$log" | grep -Eo '[0-9]+$' | tail -1)
  fails=$(grep -Eo 'tests passed, [0-9]+ tests failed' "$log" | grep -Eo '[0-9]+ tests failed' | grep -Eo '^[0-9]+' | tail -1)
  total=${total:-0}; fails=${fails:-0}
  if [ "$total" -eq 0 ]; then fails=1; total=1; fi
  passed=$((passed + total - fails))
  failed=$((failed + fails))
  [ $rc -eq 0 ] || status=1
}

echo "== plain build"
if configure_and_build plain build; then run_ctest build; else failed=$((failed + 1)); status=1; fi

echo "== AddressSanitizer + UndefinedBehaviorSanitizer"
export ASAN_OPTIONS="detect_leaks=1:abort_on_error=1"
export LSAN_OPTIONS="suppressions=$ROOT/tests/sanitizers/lsan.supp:print_suppressions=0"
export UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1"
# The desktop tests drive the real program under Xvfb; once, in the plain build, is enough.
if configure_and_build asan build-asan; then run_ctest build-asan -LE desktop; else failed=$((failed + 1)); status=1; fi

echo "== ThreadSanitizer (suites with worker threads)"
export TSAN_OPTIONS="halt_on_error=1:second_deadlock_stack=1:suppressions=$ROOT/tests/sanitizers/tsan.supp"
if configure_and_build tsan build-tsan; then run_ctest build-tsan -L threads; else failed=$((failed + 1)); status=1; fi

# Every unit compiled for 32-bit Windows, and the core with its suites under Wine.
windows_check() {
  local log summary
  log=$(mktemp)
  "$ROOT/tests/windows/run.sh" | tee "$log"
  [ "${PIPESTATUS[0]}" -eq 0 ] || status=1
  summary=$(grep -E '^[0-9]+ passed, [0-9]+ failed$' "$log" | tail -1)
  rm -f "$log"
  if [ -z "$summary" ]; then
    failed=$((failed + 1)); status=1
    return
  fi
  passed=$((passed + $(echo "$summary" | cut -d' ' -f1)))
  failed=$((failed + $(echo "$summary" | cut -d' ' -f3)))
}
echo "== Windows (compile check and Wine suite)"
windows_check

echo "== Fuzzing (15 s per target)"
fuzzlog=$(mktemp)
"$ROOT/fuzz/build_and_run.sh" 15 | tee "$fuzzlog"
[ "${PIPESTATUS[0]}" -eq 0 ] || status=1
fuzz_ok=$(grep -c ' ok$' "$fuzzlog")
fuzz_bad=$(grep -c 'FAILED' "$fuzzlog")
rm -f "$fuzzlog"
passed=$((passed + fuzz_ok))
failed=$((failed + fuzz_bad))
if [ "$fuzz_ok" -eq 0 ] && [ "$fuzz_bad" -eq 0 ]; then failed=$((failed + 1)); status=1; fi

# The README and docs/ against the tree: the links, ./dev commands and paths they name.
documents_check() {
  local log summary
  log=$(python3 "$ROOT/tools/check_docs.py")
  [ $? -eq 0 ] || status=1
  echo "$log"
  summary=$(tail -n 1 <<<"$log")
  if [[ "$summary" =~ ^([0-9]+)\ passed,\ ([0-9]+)\ failed$ ]]; then
    passed=$((passed + BASH_REMATCH[1]))
    failed=$((failed + BASH_REMATCH[2]))
  else
    failed=$((failed + 1)); status=1
  fi
}
# Tests of our own tools (Python unittest): FILE LABEL. The documents check's own tests (trees
# with one fault each, which it must see), and the 32-bit tree's tooling's (folders it must
# leave alone, trees it must make again).
tool_tests() {
  local file=$1 label=$2 log ran bad=0 count
  log=$(python3 -m unittest discover -s "$ROOT/tests" -p "$file" 2>&1)
  [ $? -eq 0 ] || { status=1; echo "$log"; }
  ran=$(grep -Eo '^Ran [0-9]+ tests?' <<<"$log" | grep -Eo '[0-9]+')
  for count in $(grep -Eo '(failures|errors)=[0-9]+' <<<"$log" | grep -Eo '[0-9]+'); do
    bad=$((bad + count))
  done
  if [ -z "$ran" ]; then failed=$((failed + 1)); status=1; return; fi
  echo "$label: $((ran - bad)) passed, $bad failed"
  passed=$((passed + ran - bad))
  failed=$((failed + bad))
}
echo "== Documents"
documents_check
tool_tests test_check_docs.py "documents check's own tests"
echo "== The 32-bit tree's tooling"
tool_tests test_wine32tree.py "the 32-bit tree's tooling's tests"

echo "$passed passed, $failed failed"
exit $status
