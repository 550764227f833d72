// Time per query of the catalogue search over about 8,000 models, more than a dealer's
// catalogue holds, with brands from the brand table stored in Latin or Thai and names like
// "<family> <cc> <year> สี<colour>"; and the time to build the index once.
//
//   ./build/bin/search_bench
//   ./build/bin/search_bench --benchmark_min_time=0.2
#include <benchmark/benchmark.h>

#include <cstdint>
#include <iterator>
#include <string>
#include <vector>

#include "search/brand_names.hpp"
#include "search/index.hpp"

namespace {

constexpr std::size_t kModels = 8000;
constexpr std::size_t kShown = 24;  // hits a result list shows

// A fixed pseudo-random sequence, so every run measures the same catalogue.
class Sequence {
public:
    // Steps a 64-bit linear congruential generator, wrapping modulo 2^64, and takes the top 31
    // bits, because the low bits of such a generator repeat in short cycles. The remainder lies in
    // 0..bound-1, so bound must not be 0.
    std::uint32_t next(std::uint32_t bound) {
        state_ = state_ * 6364136223846793005ULL + 1442695040888963407ULL;
        return static_cast<std::uint32_t>(state_ >> 33) % bound;
    }
    // N is deduced from the array, so a table can grow without a count to change, though a new
    // entry also changes the catalogue drawn from it.
    template <typename T, std::size_t N>
    const T& pick(const T (&items)[N]) {
        return items[next(static_cast<std::uint32_t>(N))];
    }

private:
    std::uint64_t state_ = 20261217;
};

const char* const kFamilies[] = {
    "WAVE", "CLICK", "PCX", "SCOOPY", "FORZA", "ADV", "CBR", "NMAX", "AEROX", "FINO", "GRAND FILANO", "XSR",
    "R15", "EXCITER", "NINJA", "Z900", "VERSYS", "RAIDER", "BURGMAN", "SMASH", "DEMON", "LEGEND", "DUKE",
    "RC", "SPRINT", "PRIMAVERA", "CLASSIC", "HUNTER", "LIGHT BEE", "G5", "เวฟ", "คลิก", "ฟีโน่", "สกู๊ปปี้",
};
const char* const kTypes[] = {"ออโตเมติก", "เกียร์ธรรมดา", "สปอร์ต", "บิ๊กไบค์", "ไฟฟ้า", ""};
const char* const kColours[] = {"แดง", "ดำ", "ขาว", "น้ำเงิน", "เทา", "เขียว", "เหลือง", "ส้ม", "ชมพู", "บรอนซ์"};
const int kCc[] = {110, 115, 125, 150, 155, 160, 250, 300, 350, 400, 650, 900};

// Starts a new Sequence on each call, so BM_BuildIndex and index() work on equal documents.
std::vector<search::Document> catalogue() {
    Sequence seq;
    std::vector<search::Document> documents;
    documents.reserve(kModels);
    for (std::size_t i = 0; i < kModels; ++i) {
        const search::BrandName& brand = seq.pick(search::kBrandNames);
        const std::string family = seq.pick(kFamilies);
        search::Document d;
        // The years run from 2022 to 2026 and about half of the displacements carry an "i", as in
        // "WAVE 125i 2024 สีแดง".
        d.name = family + " " + std::to_string(seq.pick(kCc)) + (seq.next(2) ? "i " : " ") +
                 std::to_string(2022 + seq.next(5)) + " สี" + seq.pick(kColours);
        d.brand_code = std::string(brand.code);
        // About one model in three stores its brand in Thai, the others in Latin.
        d.brand_name = std::string(seq.next(3) == 0 ? brand.thai : brand.latin);
        d.family = family;
        d.type = seq.pick(kTypes);
        documents.push_back(std::move(d));
    }
    return documents;
}

// The static is built on the first call and shared by the BM_Find cases, so they search one index
// and pay for it once.
const search::Index& index() {
    static const search::Index built(catalogue());
    return built;
}

void BM_BuildIndex(benchmark::State& state) {
    // Made outside the loop: the timing covers building the index and destroying it at the end of
    // each pass, not generating the documents.
    const std::vector<search::Document> documents = catalogue();
    for (auto _ : state) {
        search::Index built(documents);
        benchmark::DoNotOptimize(built.size());
    }
}
BENCHMARK(BM_BuildIndex)->Unit(benchmark::kMillisecond);

void BM_Find(benchmark::State& state, const char* query) {
    // Fetched before the loop, so the first case to run does not count the index build in its
    // time.
    const search::Index& searched = index();
    std::size_t hits = 0;
    for (auto _ : state) {
        auto found = searched.find(query, kShown);
        hits = found.size();
        benchmark::DoNotOptimize(found.data());
    }
    state.counters["hits"] = static_cast<double>(hits);
    state.counters["models"] = static_cast<double>(searched.size());
}
BENCHMARK_CAPTURE(BM_Find, thai_brand_without_tone_mark, "ฮอนดา")->Unit(benchmark::kMicrosecond);
// A prefix of the family "NMAX" in kFamilies.
BENCHMARK_CAPTURE(BM_Find, latin_model_prefix, "nma")->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BM_Find, two_words, "yamaha 155")->Unit(benchmark::kMicrosecond);
// Leaves out the tone mark that kColours has in "น้ำเงิน".
BENCHMARK_CAPTURE(BM_Find, thai_colour, "สีนำเงิน")->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BM_Find, no_match, "ducati panigale")->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
