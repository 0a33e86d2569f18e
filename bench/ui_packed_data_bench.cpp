// Decoding what the program unpacks at start-up: the text table of its language and the About
// picture (decoded for the splash and for the About window). Together they should stay well
// under 10 ms.
#include <benchmark/benchmark.h>

#include <fstream>
#include <iterator>

#include "app/language.h"
#include "misc/lzhuf.h"
#include "misc/lzhuf_pack.h"
#include "misc/ui/packed_pictures.h"

namespace {

std::vector<uint8_t> PackedTable() {
    std::ifstream in(std::string(TQ740_SOURCE_DIR) + "/app/text_tables/simplified.txt", std::ios::binary);
    const std::string stored = tq::Utf8ToLanguage(std::string(std::istreambuf_iterator<char>(in), {}), 0);
    return tq::LzhufPack(std::span(reinterpret_cast<const uint8_t*>(stored.data()), stored.size()));
}

void BM_DecodeTextTable(benchmark::State& state) {
    const std::vector<uint8_t> container = PackedTable();
    for (auto _ : state) {
        std::optional<std::vector<uint8_t>> decoded = tq::DecodeContainer(container);
        tq::TextTable table = tq::TextTable::FromLanguageBytes(*decoded, 0);
        benchmark::DoNotOptimize(table);
    }
}
BENCHMARK(BM_DecodeTextTable)->Unit(benchmark::kMillisecond);

void BM_DecodeAboutPicture(benchmark::State& state) {
    for (auto _ : state) {
        std::optional<std::vector<uint8_t>> bitmap = tq::DecodeContainer(tq::AboutPictureContainer());
        benchmark::DoNotOptimize(bitmap);
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * 672398);
}
BENCHMARK(BM_DecodeAboutPicture)->Unit(benchmark::kMillisecond);

// The whole start-up share: the table and the picture decoded and loaded as the program does.
void BM_DecodeTableAndPicture(benchmark::State& state) {
    const std::vector<uint8_t> container = PackedTable();
    for (auto _ : state) {
        std::optional<std::vector<uint8_t>> decoded = tq::DecodeContainer(container);
        tq::TextTable table = tq::TextTable::FromLanguageBytes(*decoded, 0);
        QImage picture = tq::AboutPicture();
        benchmark::DoNotOptimize(table);
        benchmark::DoNotOptimize(picture);
    }
}
BENCHMARK(BM_DecodeTableAndPicture)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
