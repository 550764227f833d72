// Decoding memory is bounded: a picture whose decoding would take more than the budget is
// refused from its header before any of it is spent, however many arrive at once, and
// pictures decoded side by side take turns within the budget; pictures of ordinary sizes
// of every kind still get their variants.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "pictures/variants.hpp"
#include "test_picture.hpp"

#if defined(__has_feature)
#if __has_feature(address_sanitizer)
#define TARVO_OWN_ALLOCATOR 1
#endif
#endif
#if defined(__SANITIZE_ADDRESS__)
#define TARVO_OWN_ALLOCATOR 1
#endif

namespace {

using testing_support::black_picture;

constexpr std::uint64_t kMiB = 1024 * 1024;

std::uint64_t status_kib(const char* key) {
    std::ifstream in("/proc/self/status");
    std::string line;
    while (std::getline(in, line)) {
        if (line.rfind(key, 0) == 0) return std::stoull(line.substr(std::strlen(key)));
    }
    return 0;
}

// The process's peak resident memory above what it held when the peak was reset, while
// `work` runs.
template <class Work>
std::uint64_t peak_growth_mib(Work&& work) {
    { std::ofstream("/proc/self/clear_refs") << "5"; }  // the peak starts afresh at the current RSS
    const std::uint64_t before = status_kib("VmRSS:");
    work();
    const std::uint64_t peak = status_kib("VmHWM:");
    return peak > before ? (peak - before) / 1024 : 0;
}

// The attack: 587 KB that decode to 10,000 × 10,000 pixels through a progressive JPEG's
// coefficients, 320 MiB of them. Made once for the tests that use it.
const std::string& hostile_jpeg() {
    static const std::string picture = black_picture(10000, 10000, ".jpg[interlace]");
    return picture;
}
// A phone's 12 Mpx photo saved as a progressive JPEG.
const std::string& photo_jpeg() {
    static const std::string picture = black_picture(4000, 3000, ".jpg[interlace]");
    return picture;
}

// Decodes every picture on a thread of its own, all at once, as parallel uploads do.
std::vector<pictures::Derived> derive_at_once(const std::vector<const std::string*>& pictures) {
    std::vector<pictures::Derived> derived(pictures.size());
    std::vector<std::thread> threads;
    for (std::size_t i = 0; i < pictures.size(); ++i)
        threads.emplace_back([&, i] { derived[i] = pictures::derive(*pictures[i]); });
    for (std::thread& t : threads) t.join();
    return derived;
}

TEST(DecodeMemory, HostileSizesAreRefusedAsTooLargeAndOrdinaryPicturesOfEveryKindAreTaken) {
    struct Case {
        const char* what;
        int width, height;
        const char* suffix;
        bool taken;
        std::vector<int> variant_widths;  // when taken
        const std::string* picture = nullptr;  // made once elsewhere
    };
    const Case cases[] = {
        // 100 Mpx: within the pixel limit, but its coefficients alone take 300 MiB.
        {"progressive JPEG 10000 × 10000 (587 KB)", 10000, 10000, "", false, {}, &hostile_jpeg()},
        // Its variant of 1000 × 20000 pixels cannot be a WebP picture, nor be held cheaply.
        {"baseline JPEG 1000 × 20000", 1000, 20000, ".jpg", false, {}},
        // The same pixels as the attack, streamed while they shrink.
        {"baseline JPEG 10000 × 10000", 10000, 10000, ".jpg", true, {480, 960, 1440}},
        {"progressive JPEG 4000 × 3000", 4000, 3000, "", true, {480, 960, 1440}, &photo_jpeg()},
        {"interlaced PNG 2000 × 1500", 2000, 1500, ".png[interlace]", true, {480, 960, 1440}},
        {"PNG poster 1080 × 4000", 1080, 4000, ".png", true, {480, 960, 1080}},
        {"AVIF 4032 × 3024 (a phone's 12 Mpx)", 4032, 3024, ".avif", true, {480, 960, 1440}},
    };
    for (const Case& c : cases) {
        const std::string picture = c.picture ? *c.picture : black_picture(c.width, c.height, c.suffix);
        const pictures::Derived d = pictures::derive(picture);
        EXPECT_EQ(d.ok(), c.taken) << c.what << ": " << d.error;
        EXPECT_EQ(d.too_large, !c.taken) << c.what;
        EXPECT_EQ(d.width, c.width) << c.what;
        EXPECT_EQ(d.height, c.height) << c.what;
        std::vector<int> widths;
        for (const pictures::Variant& v : d.variants) {
            widths.push_back(v.width);
            EXPECT_EQ(v.webp.substr(8, 4), "WEBP") << c.what;
            // The variant decodes at its width and the picture's proportions.
            const pictures::Derived again = pictures::derive(v.webp);
            EXPECT_EQ(again.width, v.width) << c.what;
            EXPECT_NEAR(again.height, static_cast<double>(v.width) * c.height / c.width, 1) << c.what;
        }
        EXPECT_EQ(widths, c.variant_widths) << c.what;
    }
}

TEST(DecodeMemory, TheRefusalNamesThePictureAndWhatItWouldTake) {
    const pictures::Derived d = pictures::derive(hostile_jpeg());
    EXPECT_TRUE(d.too_large);
    EXPECT_NE(d.error.find("10000×10000 pixels"), std::string::npos) << d.error;
    EXPECT_NE(d.error.find(std::to_string(pictures::kDecodeMemoryBudget / kMiB) + " MiB allowed"), std::string::npos)
        << d.error;
    // A caller may allow less than the budget: a thumbnail that should be small.
    EXPECT_TRUE(pictures::derive(photo_jpeg()).ok());
    const pictures::Derived smaller = pictures::derive(photo_jpeg(), 8 * kMiB);
    EXPECT_TRUE(smaller.too_large);
    EXPECT_NE(smaller.error.find("8 MiB allowed"), std::string::npos) << smaller.error;
}

TEST(DecodeMemory, EightHostilePicturesAtOnceTakeAlmostNothing) {
    const std::string& hostile = hostile_jpeg();
    ASSERT_LT(hostile.size(), 1024u * 1024);
    ASSERT_TRUE(pictures::derive(black_picture(64, 48, ".jpg")).ok());  // the library started
    std::vector<pictures::Derived> derived;
    const std::uint64_t growth =
        peak_growth_mib([&] { derived = derive_at_once(std::vector<const std::string*>(8, &hostile)); });
    for (const pictures::Derived& d : derived) EXPECT_TRUE(d.too_large) << d.error;
    RecordProperty("peak_growth_mib", std::to_string(growth));
    EXPECT_LT(growth, 32u);  // each would have taken 320 MiB to decode
}

TEST(DecodeMemory, PicturesDecodedAtOnceTakeTurnsWithinTheBudget) {
#ifdef TARVO_OWN_ALLOCATOR
    GTEST_SKIP() << "the sanitizer's allocator keeps freed memory its own way";
#endif
    // About 180 MiB each to decode: two side by side would pass the budget.
    const std::string heavy = black_picture(5000, 5000, ".jpg[interlace,subsample_mode=off]");
    ASSERT_TRUE(pictures::derive(black_picture(64, 48, ".jpg")).ok());
    std::vector<pictures::Derived> derived;
    const std::uint64_t growth =
        peak_growth_mib([&] { derived = derive_at_once(std::vector<const std::string*>(2, &heavy)); });
    for (const pictures::Derived& d : derived) {
        EXPECT_TRUE(d.ok()) << d.error;
        EXPECT_EQ(d.variants.size(), 3u);
    }
    RecordProperty("peak_growth_mib", std::to_string(growth));
    EXPECT_LT(growth, pictures::kDecodeMemoryBudget / kMiB + 32);
}

}  // namespace
