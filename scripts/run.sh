#!/usr/bin/env bash
# Installs what is missing, builds the program and starts it. Without an instrument plugged in, the
# virtual instrument stands in for it.
set -euo pipefail
cd "$(dirname "$0")/.."
./scripts/install-deps.sh
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build build -j "$(nproc)"
if [ -x build/tq740 ]; then
    if ls /sys/bus/hid/devices 2>/dev/null | grep -qi ':1130:0960'; then
        exec build/tq740 "$@"
    fi
    exec build/tq740 --simulate "$@"
fi
exec build/tq740-cli decode captures/negotiation-20v.pdw
