// Names of uploaded promotion and news pictures: folders dropped, time stamps and
// positions in front, the 100-byte limit of news pictures and the characters replaced in
// the promotion picture name.
#include <gtest/gtest.h>

#include <string>

#include "promotions/picture_names.hpp"

namespace {

using namespace promotions;

// Its 19 digits enter the prefix lengths below: 5 + 19 + 3 = 27 for "news_" and 9 + 19 + 3 = 31
// for "news_upd_".
constexpr std::int64_t kNanos = 1717000000123456789;  // 19 digits

// A name of `bytes` bytes ending in `extension`.
std::string name_of(std::size_t bytes, const std::string& extension, char fill = 'a') {
    // bytes must be at least the length of the extension, as the unsigned subtraction would wrap
    // round otherwise.
    return std::string(bytes - extension.size(), fill) + extension;
}

bool valid_utf8(std::string_view s) {
    for (std::size_t i = 0; i < s.size();) {
        unsigned char c = s[i];
        // The high bits of the first byte give the length of the character; 0 marks a byte that
        // cannot start one. "ก" begins with 0xE0, and 0xE0 >> 4 is 0xE, so 3 bytes.
        std::size_t n = c < 0x80 ? 1 : (c >> 5) == 0x6 ? 2 : (c >> 4) == 0xE ? 3 : (c >> 3) == 0x1E ? 4 : 0;
        // Has to come before the loop, which reads up to s[i + n - 1]; this is also what catches a
        // character cut off at the end.
        if (n == 0 || i + n > s.size()) return false;
        for (std::size_t k = 1; k < n; ++k) {
            if ((static_cast<unsigned char>(s[i + k]) & 0xC0) != 0x80) return false;
        }
        i += n;
    }
    return true;
}

// Slash and backslash both count as separators, whatever system sent the name. A name ending in
// one leaves nothing, and ".." stays because no separator follows it.
TEST(PictureNames, TheUploadedNameLosesEveryFolderInFront) {
    struct Case {
        const char* sent;
        const char* kept;
    } cases[] = {
        {"photo.png", "photo.png"},
        {"../../x.png", "x.png"},
        {"C:\\a\\b.png", "b.png"},
        {"a/b\\c/d.jpg", "d.jpg"},
        {"folder/", ""},
        {"..", ".."},
    };
    for (const auto& c : cases) EXPECT_EQ(uploaded_name(c.sent), c.kept) << c.sent;
}

// The dot belongs to the extension, so a name that starts with its only dot is all extension, and
// a dot at the end gives ".".
TEST(PictureNames, TheExtensionRunsFromTheLastDot) {
    struct Case {
        const char* name;
        const char* extension;
    } cases[] = {
        {"a.b.png", ".png"}, {"noext", ""}, {".hidden", ".hidden"}, {"trailing.", "."}, {"", ""},
    };
    for (const auto& c : cases) EXPECT_EQ(extension_of(c.name), c.extension) << c.name;
}

TEST(PictureNames, PromotionSaveNamesAreNeverShortened) {
    EXPECT_EQ(promotion_save_picture_name(kNanos, 2, "C:\\pics\\photo one.jpg"),
              "1717000000123456789_2_photo one.jpg");
    std::string long_name = name_of(200, ".png");
    EXPECT_EQ(promotion_save_picture_name(kNanos, 0, long_name), "1717000000123456789_0_" + long_name);
}

// The room for the stem is 100 less the prefix and the extension. For a save with ".jpeg" that is
// 100 - 27 - 5 = 68 bytes, for an update 100 - 31 - 5 = 64.
TEST(PictureNames, NewsNamesKeepTheirExtensionWithinOneHundredBytes) {
    const std::string save_prefix = "news_1717000000123456789_0_";      // 27 bytes
    const std::string update_prefix = "news_upd_1717000000123456789_3_";  // 31 bytes
    ASSERT_EQ(save_prefix.size(), 27u);
    ASSERT_EQ(update_prefix.size(), 31u);
    // These lengths set the room: 100 - 27 - 73 and 100 - 31 - 69 are both 0, while 80 bytes make
    // it negative in either case. At 0 the save drops the stem but the update keeps 5 bytes; below
    // 0 both keep 5. The extension stays whole even then, so the save comes to 27 + 5 + 80 = 112
    // bytes.
    const std::string ext73 = "." + std::string(72, 'e');
    const std::string ext69 = "." + std::string(68, 'e');
    const std::string ext80 = "." + std::string(79, 'e');
    struct Case {
        const char* what;
        bool update;
        std::string sent;
        std::string expected;
    } cases[] = {
        {"fits exactly", false, name_of(73, ".png"), save_prefix + name_of(73, ".png")},
        {"120 bytes ending in .jpeg: room 68", false, name_of(120, ".jpeg"),
         save_prefix + std::string(68, 'a') + ".jpeg"},
        {"a folder in front does not count", false, "../" + name_of(120, ".jpeg"),
         save_prefix + std::string(68, 'a') + ".jpeg"},
        {"no extension: the first 73 bytes", false, std::string(150, 'n'), save_prefix + std::string(73, 'n')},
        {"room 0 in the save: the extension alone", false, "x" + ext73, save_prefix + ext73},
        {"room 0 in the update: first 5 bytes", true, "abcdefgh" + ext69, update_prefix + "abcde" + ext69},
        {"80-byte extension in the update", true, "abcdefgh" + ext80, update_prefix + "abcde" + ext80},
        {"80-byte extension in the save", false, "abcdefgh" + ext80, save_prefix + "abcde" + ext80},
        {"update within the limit", true, name_of(69, ".png"), update_prefix + name_of(69, ".png")},
        {"update shortened", true, name_of(120, ".jpeg"), update_prefix + std::string(64, 'a') + ".jpeg"},
    };
    for (const auto& c : cases) {
        // The positions 3 and 0 must match the ends of update_prefix and save_prefix.
        std::string built = c.update ? news_update_picture_name(kNanos, 3, c.sent) : news_save_picture_name(kNanos, 0, c.sent);
        EXPECT_EQ(built, c.expected) << c.what;
    }
    EXPECT_EQ(news_save_picture_name(kNanos, 0, name_of(120, ".jpeg")).size(), 100u);
}

// The limit counts bytes, but the cut moves back to the start of a character, so a shortened name
// can come out below 100 bytes.
TEST(PictureNames, AShortenedNameNeverEndsInsideAThaiCharacter) {
    const std::string save_prefix = "news_1717000000123456789_0_";
    std::string thai;
    for (int i = 0; i < 40; ++i) thai += "ก";  // 3 bytes each
    // Room 69: "a" and 22 characters take 67 bytes; the 23rd would need 70.
    std::string built = news_save_picture_name(kNanos, 0, "a" + thai + ".png");
    std::string first_22;
    for (int i = 0; i < 22; ++i) first_22 += "ก";
    EXPECT_EQ(built, save_prefix + "a" + first_22 + ".png");
    EXPECT_EQ(built.size(), 98u);  // 27 + 67 + 4
    EXPECT_TRUE(valid_utf8(built));

    // The fallback's 5 bytes hold one character whole, not one and two thirds.
    std::string fallback = news_update_picture_name(kNanos, 1, thai + "." + std::string(79, 'e'));
    EXPECT_EQ(fallback, "news_upd_1717000000123456789_1_ก." + std::string(79, 'e'));
    EXPECT_TRUE(valid_utf8(fallback));
}

// The sent name gives just its extension; the rest is built from the id and the seconds.
// Characters with a meaning in paths become underscores one for one: the seven after "x" give
// seven, and the separator makes eight. The dots of "../15" may stay, since without the slash they
// name no folder.
TEST(PictureNames, PromotionPictureNamesStayInTheirFolder) {
    struct Case {
        const char* id;
        const char* sent;
        const char* expected;
    } cases[] = {
        {"15", "C:\\pics\\car.png", "promo_15_1717000000.png"},
        {"15", "car", "promo_15_1717000000"},
        {"a/b\\c", "car.png", "promo_a_b_c_1717000000.png"},
        {"../15", "car.png", "promo_.._15_1717000000.png"},
        {"x:*?\"<>|", "car.jpg", "promo_x________1717000000.jpg"},
        {"15", "odd.p?g", "promo_15_1717000000.p_g"},
        {"", "car.png", "promo__1717000000.png"},
    };
    for (const auto& c : cases) EXPECT_EQ(promotion_upload_picture_name(c.id, 1717000000, c.sent), c.expected) << c.id;
}

TEST(PictureNames, TimeStampsCountFromTheUnixEpoch) {
    auto t = std::chrono::system_clock::time_point(
        std::chrono::duration_cast<std::chrono::system_clock::duration>(std::chrono::nanoseconds(kNanos)));
    EXPECT_EQ(unix_nanos(t), kNanos);
    // The remaining 123456789 nanoseconds are dropped.
    EXPECT_EQ(unix_seconds(t), 1717000000);
}

}  // namespace
