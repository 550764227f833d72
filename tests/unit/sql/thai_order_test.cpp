// The THAI collation of the embedded database: Thai dictionary order, as a Thai SQL Server
// collation sorts names. (The SQL Server suite compares it with the real engine.)
#include "sql/sqlite/thai_order.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace {

using sql::sqlite::compare_thai;

TEST(ThaiOrder, SortsProvinceNamesAsADictionary) {
    // A leading vowel is read after its consonant: เลย (Loei) sorts under ล, between ม and ส.
    std::vector<std::string> names = {"เลย", "อุดรธานี", "กาฬสินธุ์", "สุรินทร์", "ขอนแก่น", "มหาสารคาม",
                                      "หนองบัวลำภู", "ชัยภูมิ", "ปทุมธานี", "บุรีรัมย์", "นครราชสีมา"};
    std::sort(names.begin(), names.end(), [](const std::string& a, const std::string& b) { return compare_thai(a, b) < 0; });
    const std::vector<std::string> expected = {"กาฬสินธุ์", "ขอนแก่น", "ชัยภูมิ", "นครราชสีมา", "บุรีรัมย์", "ปทุมธานี",
                                               "มหาสารคาม", "เลย", "สุรินทร์", "หนองบัวลำภู", "อุดรธานี"};
    EXPECT_EQ(names, expected);
}

TEST(ThaiOrder, DecidesByLettersThenSignsThenCaseThenBytes) {
    // As the T-SQL engine's Thai_CI_AS orders them.
    std::vector<std::string> words = {"A", "ABCB", "AB C", "ข", "ไก", "กา", "ก่า", "ก็", "แก", "1", "ก์", "๑", "ก",
                                      "กั", "ABCA", "กะ", "ๆ", "ABC D", "ฤ", "ก้า", "ฯ", "กำ", "กๅ", "กิ", "กก"};
    std::sort(words.begin(), words.end(), [](const std::string& a, const std::string& b) { return compare_thai(a, b) < 0; });
    const std::vector<std::string> expected = {"ฯ", "ๆ", "1", "๑", "ก", "ก์", "ก็", "กก", "กะ", "กั", "กา", "กๅ", "ก่า",
                                               "ก้า", "กำ", "กิ", "แก", "ไก", "ข", "ฤ", "A", "AB C", "ABCA", "ABCB",
                                               "ABC D"};
    EXPECT_EQ(words, expected);

    struct Case {
        const char* a;
        const char* b;
        int sign;
    };
    const Case cases[] = {
        {"honda", "HONDA", -1},    // case decides only when all else ties, lower first
        {"HONDA", "yamaha", -1},   // otherwise the letters decide, case aside
        {"Honda  ", "Honda", 0},   // trailing blanks never count
        {"A-1", "A1", -1},         // punctuation is passed over until the bytes decide
        {"", "A", -1},
    };
    for (const Case& c : cases) {
        int got = compare_thai(c.a, c.b);
        EXPECT_EQ((got > 0) - (got < 0), c.sign) << c.a << " vs " << c.b;
        int reverse = compare_thai(c.b, c.a);
        EXPECT_EQ((reverse > 0) - (reverse < 0), -c.sign) << c.b << " vs " << c.a;
    }
}

}  // namespace
