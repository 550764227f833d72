// What the enquiry endpoints accept as text, through HTTP: lengths as the database counts
// them (UTF-16 units, an emoji two), bytes that are no UTF-8 refused at the door, and
// one-line fields without the controls that make them read in another order.
#include <gtest/gtest.h>

#include "enquiries/enquiry_form.hpp"
#include "enquiry_site.hpp"

using namespace enquiries_testing;

namespace {

std::string repeat(std::string_view part, std::size_t times) {
    std::string out;
    for (std::size_t i = 0; i < times; ++i) out += part;
    return out;
}

const std::string kThumbsUp = "\U0001F44D";  // one character, two UTF-16 units

// The field errors of a 422 reply, field -> message.
std::map<std::string, std::string> field_errors(const Reply& r) {
    EXPECT_EQ(r.status, 422) << r.body;
    std::map<std::string, std::string> out;
    const auto json = json_of(r);
    if (!json.is_object() || !json.contains("errors")) return out;
    for (const auto& [field, message] : json["errors"].items()) out[field] = message.get<std::string>();
    return out;
}

TEST(EnquiryTexts, AThousandCharactersWithTenEmojiAreRefusedWithTheFormsMessageNotLost) {
    EnquirySite s({.mail = true});
    const std::string message = repeat("ผ", 990) + repeat(kThumbsUp, 10);  // 1,000 characters, 1,010 units
    Reply refused = s.submit(with(s.valid_form(), "message", message.c_str()));
    EXPECT_EQ(field_errors(refused), (std::map<std::string, std::string>{
                                         {"message", "ข้อความยาวเกินไป (ไม่เกิน 1,000 ตัวอักษร)"}}));
    EXPECT_EQ(s.enquiry_count(), 0u);
    EXPECT_EQ(s.mail_wakes, 0);

    // At the column's width, emoji and all: stored whole.
    const std::string fits = repeat("ผ", 980) + repeat(kThumbsUp, 10);  // 1,000 units
    Reply stored = s.submit(with(s.valid_form(), "message", fits.c_str()));
    EXPECT_EQ(stored.status, 200) << stored.body;
    EXPECT_EQ(s.rows("SELECT EQ_MESSAGE FROM CONFIG.NEWPXR_ENQUIRY"), (Table{{fits}}));
}

TEST(EnquiryTexts, BytesThatAreNoUtf8AreRefusedWithAThaiMessageAndNothingIsStored) {
    struct Sequence {
        const char* what;
        const char* bytes;
    } sequences[] = {
        {"FF FE", "\xff\xfe"},
        {"an overlong slash C0 AF", "\xc0\xaf"},
        {"a lone surrogate in CESU, ED A0 80", "\xed\xa0\x80"},
    };
    for (const Sequence& seq : sequences) {
        SCOPED_TRACE(seq.what);
        EnquirySite s({.mail = true});
        const std::string bad = std::string("สมชาย") + seq.bytes;
        HeaderList form = with(s.valid_form(), "name", bad.c_str());
        form = with(form, "message", bad.c_str());
        EXPECT_EQ(field_errors(s.submit(form)),
                  (std::map<std::string, std::string>{{"message", std::string(enquiries::kUnreadableMessage)},
                                                      {"name", std::string(enquiries::kUnreadableName)}}));
        EXPECT_EQ(s.enquiry_count(), 0u);

        // Where the form came from is never refused: such a text is left out instead.
        Reply kept = s.submit(with(with(s.valid_form(), "model_name", bad.c_str()), "page", bad.c_str()));
        EXPECT_EQ(kept.status, 200) << kept.body;
        EXPECT_EQ(s.rows("SELECT EQ_MODEL_NAME, EQ_PAGE FROM CONFIG.NEWPXR_ENQUIRY"), (Table{{"", "/"}}));
    }
}

TEST(EnquiryTexts, ANameWithDirectionControlsIsStoredAsItReads) {
    EnquirySite s;
    const std::string name = "\u202Eีดจใ\u202C \u2066สมชาย\u2069\u2028ใจดี";
    Reply r = s.submit(with(s.valid_form(), "name", name.c_str()));
    EXPECT_EQ(r.status, 200) << r.body;
    EXPECT_EQ(s.rows("SELECT EQ_NAME FROM CONFIG.NEWPXR_ENQUIRY"), (Table{{"ีดจใ สมชาย ใจดี"}}));
}

}  // namespace
