#!/usr/bin/env bash
# Builds every libFuzzer target (tests/fuzz/fuzz_*.cpp) with clang in build-fuzz/ and runs each for
# SECONDS (default 60) on its corpus in build-fuzz/corpus/<name>. Inputs that crash are kept in
# build-fuzz/findings/. Exits non-zero when any target found something.
#   scripts/fuzz.sh [SECONDS]
set -euo pipefail
seconds=${1:-60}
cd "$(dirname "$0")/.."
build=build-fuzz

CC=clang CXX=clang++ cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    -DTQ740_BUILD_FUZZ=ON -DTQ740_BUILD_UI=OFF -DTQ740_BUILD_BENCH=OFF \
    -DTQ740_SANITIZE=address,undefined >/dev/null

targets=()
for src in tests/fuzz/fuzz_*.cpp; do
    targets+=("$(basename "$src" .cpp)")
done

# Seeds from the real captures where a target reads what they hold: whole .pdw files for the file
# readers (behind the byte that tells the .pdw reader's target the input's shape), their raw parts
# (after the signature and the 312-byte header) for the raw-data decoder.
seed_corpus() {
    local name=$1 corpus=$2 pdw
    for pdw in captures/*.pdw; do
        [ -e "$pdw" ] || continue
        case "$name" in
            fuzz_decode_raw*) tail -c +318 "$pdw" >"$corpus/seed-$(basename "$pdw" .pdw).raw" ;;
            fuzz_pdw*) { printf '\0'; cat "$pdw"; } >"$corpus/seed-$(basename "$pdw" .pdw).pdw"
                       { printf '\1'; tail -c +6 "$pdw"; } >"$corpus/seed-$(basename "$pdw" .pdw).signed" ;;
        esac
    done
    if [ -d "tests/fuzz/seeds/$name" ]; then
        cp tests/fuzz/seeds/"$name"/* "$corpus/" 2>/dev/null || true
    fi
}

# The largest input a target's reader takes, so that a run can reach every length: a whole .pdw file
# (signature, header, 400,000 raw bytes), two whole history records, the text form of a full
# capture, a full capture's worth of whole reports, the largest boot picture (240 x 400, 24 bits), the
# HEX text of a whole firmware image; 64 KiB for the others. The store reader gets small stores (its
# seeds are a few hundred bytes): a mutant of a large entry spends its time inflating, not reading.
max_len_of() {
    case "$1" in
        fuzz_decode_raw*) echo 400000 ;;
        fuzz_pdw*) echo 400318 ;;
        fuzz_history*) echo 800624 ;;
        fuzz_text*) echo 8000000 ;;
        fuzz_link*) echo 1000000 ;;
        fuzz_bmp*) echo 288054 ;;
        fuzz_intel_hex*) echo 1500000 ;;
        fuzz_store*) echo 4096 ;;
        *) echo 65536 ;;
    esac
}

mkdir -p "$build/findings"
failed=()
for name in "${targets[@]}"; do
    # A target that does not build is a failure too; the others still run.
    if ! cmake --build "$build" --target "$name"; then
        failed+=("$name (does not build)")
        continue
    fi
    corpus="$build/corpus/$name"
    mkdir -p "$corpus"
    seed_corpus "$name" "$corpus"
    echo "== $name (${seconds} s)"
    if ! "$build/tests/fuzz/$name" "$corpus" -max_total_time="$seconds" -timeout=20 -max_len="$(max_len_of "$name")" \
        -artifact_prefix="$build/findings/$name-" -print_final_stats=1 2>"$build/$name.log"; then
        failed+=("$name")
        tail -n 40 "$build/$name.log"
    else
        grep -E "^stat::number_of_executed_units|^stat::peak_rss_mb" "$build/$name.log" || true
    fi
done

if [ ${#failed[@]} -gt 0 ]; then
    printf "== failed: %s\n" "${failed[@]}"
    echo "== crashing inputs are in $build/findings/"
    exit 1
fi
echo "== no findings"
