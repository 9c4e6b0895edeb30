#!/usr/bin/env bash
# The transfer benchmark and the page-work benchmarks of the Release build. `./dev bench`
# builds build-release and then runs this; run directly, it builds its own targets first.
#   bench/run_bench.sh                      the full run (about 4 minutes on 2 cores)
#   bench/run_bench.sh --quick              16 and 256 MiB, 3 pairs: a smoke run
#   bench/run_bench.sh --sizes 1G --pairs 9 any other bench_transfer option
#   bench/run_bench.sh --candidate PATH     also time another build of bench_client
# The Windows part (bench/windows_bench.sh: our client under Wine against a plain WinHTTP loop)
# follows the Linux part; MOSSGRAB_BENCH_WINDOWS=0 leaves it out.
# Files are written to a new folder under $TMPDIR (default /tmp) and removed at the end;
# nothing but 127.0.0.1 is ever contacted.
set -euo pipefail
cd "$(dirname "$0")/.."
ROOT=$PWD
source "$ROOT/tools/common.sh"
BUILD=${MOSSGRAB_BENCH_BUILD:-$ROOT/build-release}
BIN=$BUILD/bench

configure_and_build release "$BUILD" --target bench_server bench_client bench_transfer bench_pagescan \
  bench_webpage >/dev/null

quick=0
args=()
for a in "$@"; do
  if [ "$a" = --quick ]; then quick=1; else args+=("$a"); fi
done
if [ "$quick" = 1 ]; then
  args=(--sizes 16M,256M --pairs 3 --engine-runs 1 --replace-runs 1 "${args[@]}")
fi

WORK=$(mktemp -d "${TMPDIR:-/tmp}/mossgrab-bench.XXXXXX")
trap 'rm -rf "$WORK"' EXIT

# Neither client may go through a proxy to reach the loopback server.
clear_proxy_variables

echo "== Mossgrab transfer benchmark, $(date -u '+%Y-%m-%d %H:%M UTC')"
echo "machine: $(nproc) cores, Linux $(uname -r), $(curl --version | head -1 | cut -d' ' -f1-3)"
echo "load average at the start: $(cut -d' ' -f1-3 /proc/loadavg)"
echo "files: $WORK, on"
df -T "$WORK" | sed 's/^/  /'
echo

status=0
"$BIN/bench_transfer" --dir "$WORK" --log "$BUILD/bench-transfer.tsv" "${args[@]}" || status=1
echo "(every run, one line each: $BUILD/bench-transfer.tsv)"
echo

echo "== Page work: ReadJoinedPageFile + ScanWatchPage on a youtube.0 page"
pagescan_args=(--benchmark_repetitions=3)
if [ "$quick" = 1 ]; then pagescan_args=(--benchmark_repetitions=1 --benchmark_min_time=0.1); fi
"$BIN/bench_pagescan" --page-dir="$WORK/pages" "${pagescan_args[@]}" || status=1
echo
echo "== Page work: ReadPageVideo on a 3 MiB page of today's web (target: 20 ms)"
"$BIN/bench_webpage" "${pagescan_args[@]}" || status=1
echo "load average at the end: $(cut -d' ' -f1-3 /proc/loadavg)"
if [ "${MOSSGRAB_BENCH_WINDOWS:-1}" != 0 ]; then
  echo
  windows_args=()
  if [ "$quick" = 1 ]; then windows_args=(--runs 3); fi
  "$ROOT/bench/windows_bench.sh" "${windows_args[@]}" || status=1
fi
exit "$status"
