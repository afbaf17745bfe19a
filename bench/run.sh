#!/bin/sh
# Builds the opening benchmark, writes reports of 1,000, 10,000 and 100,000 frames, keys and
# modules, and prints for each the time until the dialog is shown, its peak memory, the two
# floors (xmllint reading the file, a bare text browser showing the Report page's preview), the
# ratio of the time to the sum of the floors, and the growth of the time from 10,000 to 100,000.
#
#   bench/run.sh [repeats]     each measurement is the fastest of that many runs (default 3)
#
# BUILD_DIR (default /tmp/build-bench) and SIZES ("1000 10000 100000") may be set.
set -e
repeats=${1:-3}
here=$(cd "$(dirname "$0")" && pwd)
source_dir=$(dirname "$here")
build_dir=${BUILD_DIR:-/tmp/build-bench}
sizes=${SIZES:-"1000 10000 100000"}

cmake -S "$source_dir" -B "$build_dir" -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
make -C "$build_dir" -j4 bench_open >/dev/null

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT INT TERM

results="$work/results"
: >"$results"
for n in $sizes; do
    mkdir -p "$work/$n"
    python3 "$here/generate_report.py" "$n" "$work/$n/report.xml"
    line=$(cd "$work/$n" && QT_QPA_PLATFORM=offscreen LANG=en_US.UTF-8 \
        "$build_dir/bench/bench_open" --repeat "$repeats")
    echo "$n $(wc -c <"$work/$n/report.xml") $line" >>"$results"
done

awk '
    BEGIN {
        printf "%9s %9s %11s %10s %11s %11s %9s\n", "N", "file MB", "shown ms", "peak MB",
               "xmllint ms", "browser ms", "ratio"
    }
    {
        n = $1; shown[n] = $3
        ratio = $3 / ($5 + $6)
        printf "%9d %9.1f %11.0f %10.0f %11.0f %11.0f %9.2f\n", n, $2 / 1e6, $3, $4 / 1024,
               $5, $6, ratio
        if (n == 100000) { have_ratio = 1; ratio_100000 = ratio }
    }
    END {
        if (10000 in shown && 100000 in shown) {
            growth = shown[100000] / shown[10000]
            printf "growth of the time from 10,000 to 100,000: %.1f (goal: at most 12)\n", growth
        }
        if (have_ratio)
            printf "ratio to the sum of the floors at 100,000: %.2f (goal: at most 1.5)\n", ratio_100000
    }
' "$results"
