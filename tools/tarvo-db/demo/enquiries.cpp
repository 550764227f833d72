/*
 * Turns a fixed list of visitors into rows of the enquiry table, oldest first and three days
 * apart. It reads the products, their two settings tables and the branches from the same data set
 * by column position, so a change of column order there must be followed here. Models that pass
 * both settings are picked first; then each visitor gets a model or none, a branch or none, and a
 * status that decides whether the follow-up columns are filled. Most choices come from the
 * visitor's index, and only the clock times are random.
 */
#include "demo/enquiries.hpp"

#include <algorithm>
#include <array>
#include <cctype>
#include <vector>
#include <fmt/format.h>

namespace demo {

namespace {

struct Visitor {
    std::string_view name, phone, line, message;
};

constexpr std::array kVisitors = {
    Visitor{"สมชาย ใจดี", "0812345678", "somchai.j", "สนใจผ่อน ดาวน์เท่าไหร่ครับ"},
    Visitor{"วิภาวดี แสงทอง", "0898765432", "", "มีสีขาวไหมคะ อยากทดลองขับวันเสาร์"},
    Visitor{"ณัฐพล ศรีสุข", "0623456789", "natthaphon99", ""},
    Visitor{"กมลชนก พรหมมา", "0934567812", "", "ขอใบเสนอราคาพร้อมค่าจดทะเบียนค่ะ"},
    Visitor{"ธนากร บุญมี", "0856781234", "thanakorn.b", "รถมือสองคันนี้ยังอยู่ไหมครับ"},
    Visitor{"ปิยะนุช วงศ์ใหญ่", "0967812345", "", "อยากได้รถไปทำงาน ช่วยแนะนำรุ่นประหยัดน้ำมันหน่อยค่ะ"},
    Visitor{"อนุชา คำแก้ว", "0812223344", "", ""},
    Visitor{"Jessica Brown", "0801112233", "jess.b", "Do you have an English-speaking staff member? Interested in renting."},
};

constexpr std::array kNotes = {
    "", "โทรแล้ว นัดดูรถวันเสาร์", "ส่งใบเสนอราคาทาง LINE แล้ว", "จองรถแล้ว รอไฟแนนซ์อนุมัติ", "ลูกค้าซื้อที่อื่นแล้ว",
};

// A path segment as the site writes it: letters, digits and -._~ as they are, the rest
// percent-encoded.
std::string segment(std::string_view text) {
    std::string out;
    for (unsigned char c : text) {
        // The loop variable is unsigned because std::isalnum must not be given a negative value. A
        // space becomes %20, and a Thai letter, three bytes in UTF-8, becomes three escapes.
        if (std::isalnum(c) || c == '-' || c == '.' || c == '_' || c == '~') {
            out.push_back(static_cast<char>(c));
        } else {
            out += fmt::format("%{:02X}", c);
        }
    }
    return out;
}

std::string text_of(const sql::Value& value) {
    // A null or a number gives an empty string, so a status that is not text can never equal "O"
    // below.
    const auto* text = std::get_if<std::string>(&value);
    return text ? *text : std::string();
}

// The models the new fuel catalogue shows: shown themselves and in a shown family (the
// first families of the demo are new fuel motorcycles).
std::vector<const sql::Params*> shown_models(DataSet& data) {
    // The pointers lead into the product table's rows and hold only while no product is added;
    // add_enquiries appends to another table, so they last through its loop.
    std::vector<const sql::Params*> shown;
    const Table& products = data.table("TARVODB.PRODUCT_PRODUCTDATA", {});
    const Table& settings = data.table("CONFIG.NEWPXR_PRODUCTDATAUPDATE", {});
    const Table& families = data.table("CONFIG.NEWPXR_PRODUCTDATAUPDATE_FML", {});
    // The row must match the key and be "O" itself; if a key occurs twice, one open row is enough.
    // With no matching row the model counts as not shown.
    auto open = [](const Table& table, auto same, std::size_t status) {
        return std::any_of(table.rows.begin(), table.rows.end(),
                           [&](const sql::Params& row) { return same(row) && text_of(row[status]) == "O"; });
    };
    for (const sql::Params& p : products.rows) {
        // Keeps the first twelve that pass, in the order the products were added.
        if (shown.size() == 12) break;
        const bool model_open = open(settings, [&](const sql::Params& s) {
            return text_of(s[0]) == text_of(p[3]) && text_of(s[1]) == text_of(p[0]) && text_of(s[2]) == text_of(p[1]);
        }, 4);
        const bool family_open = open(families, [&](const sql::Params& f) {
            return text_of(f[0]) == text_of(p[0]) && text_of(f[1]) == text_of(p[2]) && text_of(f[2]) == text_of(p[1]);
        }, 3);
        if (model_open && family_open) {
            shown.push_back(&p);
        }
    }
    return shown;
}

}  // namespace

void add_enquiries(DataSet& data, const Moment& today) {
    const std::vector<const sql::Params*> models = shown_models(data);
    Table& branches = data.table("TARVODB.BRANCH", {});
    Table& rows = data.table("CONFIG.NEWPXR_ENQUIRY",
                             {"EQ_NAME", "EQ_PHONE", "EQ_LINE", "EQ_BRANCH", "EQ_CONTACT_TIME", "EQ_MESSAGE", "EQ_CONSENT",
                              "BRAND_NO", "PRODUCT_TECHNAME", "EQ_MODEL_NAME", "EQ_PAGE", "EQ_DATE", "EQ_TIME",
                              "EQ_STATUS", "EQ_NOTE", "US_NAMEEDIT", "EQ_DATEEDIT", "EQ_TIMEEDIT", "EQ_MAIL_TRIES"});
    constexpr std::array kTimes = {"any", "morning", "afternoon", "evening"};
    constexpr std::array kStatuses = {"N", "N", "C", "W", "L"};
    Random rng(2026);
    for (std::size_t i = 0; i < kVisitors.size(); ++i) {
        const Visitor& v = kVisitors[i];
        const Moment when = [&] {
            // With eight visitors the first is dated 22 days back and the last 1 day back. The
            // clock time taken from today is then replaced by one between 07:00 and 21:59.
            Moment day = before(today, static_cast<int>(kVisitors.size() - i) * 3 - 2);
            day.hour = rng.between(7, 21);
            day.minute = rng.below(60);
            day.second = rng.below(60);
            return day;
        }();
        // Most ask about a model of the first families (new fuel motorcycles); some in general.
        sql::Value brand, tech, model, page{std::string("/enquiry")};
        // Indexes 3 and 7 ask in general and keep null model columns and the plain page; without
        // shown models all do. The step of 5 spreads the choice: with twelve models the others get
        // 0, 5, 10, 8, 1 and 6.
        if (i % 4 != 3 && !models.empty()) {
            const sql::Params& p = *models[(i * 5) % models.size()];
            brand = text_of(p[0]);
            tech = text_of(p[3]);
            model = text_of(p[4]);
            page = "/product_motorcycle/" + segment(text_of(p[0])) + "/" + segment(text_of(p[3]));
        }
        const std::string branch = branches.rows.empty() || i % 3 == 2 ? std::string()
                                                                       : text_of(branches.rows[i % branches.rows.size()][1]);
        // The newest are still new; older ones have been followed up.
        const std::string status = i + 2 >= kVisitors.size() ? "N" : kStatuses[(i + 2) % kStatuses.size()];
        // Indexes 0, 1, 2 and 5 come out followed up (C, W, L, C); the rest are N and leave note,
        // editor and edit time null.
        const bool followed = status != "N";
        // Two days after the enquiry, so 22 days back becomes 20. For the last visitor the sum is
        // -1, and the floor of 0 keeps the edit from falling after today.
        const Moment edited = before(today, std::max(0, static_cast<int>(kVisitors.size() - i) * 3 - 4));
        // The values must stay in the order of the column list above. A missing EQ_LINE is stored
        // as null, while a missing branch or message stays an empty string. The note index starts
        // at 1 to pass over the empty first entry.
        rows.rows.push_back({std::string(v.name), std::string(v.phone),
                             v.line.empty() ? sql::Value{} : sql::Value{std::string(v.line)}, branch,
                             std::string(kTimes[i % kTimes.size()]), std::string(v.message), std::string("Y"), brand,
                             tech, model, page, when.date(), when.time(), status,
                             followed ? sql::Value{std::string(kNotes[1 + i % (kNotes.size() - 1)])} : sql::Value{},
                             followed ? sql::Value{std::string("demo")} : sql::Value{},
                             followed ? sql::Value{edited.date()} : sql::Value{},
                             followed ? sql::Value{std::string("10:30:00")} : sql::Value{}, std::int64_t{0}});
    }
}

}  // namespace demo
