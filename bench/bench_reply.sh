#!/bin/sh
# Builds the reply benchmark and measures, each in a fresh process capped at 8 GB of address
# space, how long the dialog takes to show a reply of each size, and the peak memory above what
# it held before: in short lines, in one single line and as an HTML page, on the Report page and
# in the failure box's details. These figures set the most of a reply that the dialog keeps.
#
#   bench/bench_reply.sh
#
# BUILD_DIR (default /tmp/build-bench) and SIZES, in MiB ("0.25 0.5 1 2 4 8 16"), may be set.
set -e
here=$(cd "$(dirname "$0")" && pwd)
build_dir=${BUILD_DIR:-/tmp/build-bench}
sizes=${SIZES:-"0.25 0.5 1 2 4 8 16"}

cmake -S "$(dirname "$here")" -B "$build_dir" -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
make -C "$build_dir" -j4 bench_reply >/dev/null

for target in page box; do
    for kind in lines line html; do
        for size in $sizes; do
            (ulimit -v 8000000
             QT_QPA_PLATFORM=offscreen LANG=en_US.UTF-8 "$build_dir/bench/reply/bench_reply" \
                 --megabytes "$size" --kind "$kind" --target "$target" 2>/dev/null) ||
                echo "$size MiB $kind $target: failed"
        done
    done
done
