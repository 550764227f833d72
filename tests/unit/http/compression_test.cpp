// Content codings: which one Accept-Encoding picks, which types are compressed, and that
// what is compressed decodes to the original.
#include <gtest/gtest.h>

#include "decompress.hpp"
#include "http/compression.hpp"

using http::Coding;

// The higher q value wins, and prefer_brotli only settles a tie: "br;q=0.5, gzip;q=0.8" gives gzip
// although brotli is preferred. q=0 rules a coding out, and "*" stands for the codings not named,
// so "gzip;q=0, *" still allows br.
TEST(ChooseCoding, ReadsAcceptEncodingWithItsQValues) {
    struct Case {
        const char* accept;
        bool prefer_brotli;
        Coding expected;
    } cases[] = {
        {"", true, Coding::identity},
        {"gzip, deflate, br, zstd", true, Coding::br},
        {"gzip, deflate, br, zstd", false, Coding::gzip},
        {"gzip", true, Coding::gzip},
        {"br", false, Coding::br},
        {"GZIP", true, Coding::gzip},
        {"deflate", true, Coding::identity},
        {"identity", true, Coding::identity},
        {"br;q=0, gzip", true, Coding::gzip},
        {"br;q=0.5, gzip;q=0.8", true, Coding::gzip},
        {"br;q=0.8, gzip;q=0.5", false, Coding::br},
        {"br ; q=0 , gzip ; q=0", true, Coding::identity},
        {"*", true, Coding::br},
        {"*", false, Coding::gzip},
        {"*;q=0", true, Coding::identity},
        {"gzip;q=0, *", true, Coding::br},
        {"br;q=0, *", true, Coding::gzip},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(http::choose_coding(c.accept, c.prefer_brotli), c.expected)
            << '"' << c.accept << "\" prefer brotli " << c.prefer_brotli;
    }
}

// Parameters such as the charset do not affect the answer, and an empty type counts as not
// compressible.
TEST(Compressible, TextTypesOnly) {
    for (const char* type : {"text/html; charset=utf-8", "text/css; charset=utf-8", "application/javascript",
                             "application/json; charset=utf-8", "image/svg+xml", "text/plain"}) {
        EXPECT_TRUE(http::compressible(type)) << type;
    }
    for (const char* type : {"image/png", "image/webp", "font/woff2", "application/octet-stream", "video/mp4", ""}) {
        EXPECT_FALSE(http::compressible(type)) << type;
    }
}

TEST(Compress, BothCodingsDecodeToTheOriginal) {
    std::string text;
    // Only the number changes from row to row, so the text packs well; the Thai letters bring in
    // bytes above 127.
    for (int i = 0; i < 2000; ++i) text += "<tr><td>ฮอนด้า เวฟ " + std::to_string(i) + "</td></tr>\n";
    for (Coding coding : {Coding::gzip, Coding::br}) {
        for (int quality : {1, 4, 9}) {
            auto packed = http::compress(text, coding, quality);
            // compress may return nothing, and the next lines dereference the result, so a failure
            // must end the test here.
            ASSERT_TRUE(packed) << http::coding_name(coding) << ' ' << quality;
            // Coming out below a quarter shows that the text was really packed and not merely
            // wrapped.
            EXPECT_LT(packed->size(), text.size() / 4);
            EXPECT_EQ(testing_support::decompress(*packed, http::coding_name(coding)), text);
        }
    }
}

TEST(Compress, GivesNothingWhenItDoesNotShrink) {
    // The gzip header and trailer alone take 18 bytes, so two bytes cannot shrink.
    EXPECT_FALSE(http::compress("ab", Coding::gzip, 9));
    std::string noise;
    std::uint32_t x = 12345;
    // The unsigned product wraps at 32 bits, giving the same noise in each run. The top byte is
    // taken because the low bits of such a generator repeat in short cycles.
    for (int i = 0; i < 4096; ++i) noise += static_cast<char>((x = x * 1103515245 + 12345) >> 24);
    EXPECT_FALSE(http::compress(noise, Coding::gzip, 9));
    EXPECT_FALSE(http::compress(noise, Coding::br, 9));
}
