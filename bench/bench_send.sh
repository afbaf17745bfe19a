#!/bin/sh
# Builds the sending benchmark and runs it for an HTML and a plain-text reply: a 10 MB report
# posted to a loopback peer that answers 200 with just under 1 MiB (the most of a reply that the
# dialog keeps), timed from the click on "Yes" to the reply painted, beside curl posting the same
# bytes to the same peer, and the parts of the send.
#
#   bench/bench_send.sh [runs]     each figure is the median of that many runs (default 5)
#
# BUILD_DIR (default /tmp/build-bench) and MEGABYTES (10) may be set.
set -e
runs=${1:-5}
here=$(cd "$(dirname "$0")" && pwd)
build_dir=${BUILD_DIR:-/tmp/build-bench}

cmake -S "$(dirname "$here")" -B "$build_dir" -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
make -C "$build_dir" -j4 bench_send >/dev/null

for reply in html plain; do
    QT_QPA_PLATFORM=offscreen LANG=en_US.UTF-8 "$build_dir/bench/send/bench_send" \
        --runs "$runs" --megabytes "${MEGABYTES:-10}" --reply "$reply" 2>/dev/null
    echo
done
