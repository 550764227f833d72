// Reading the review form's texts and refusing those the database cannot hold.
#include "reviews/review_form.hpp"

#include "reviews/reviews_sql.hpp"
#include "text/utf8.hpp"

namespace reviews {

namespace {

struct Rule {
    std::string ReviewTexts::*field;
    const sql::ParamType& column;
    std::string_view too_long;
};

const Rule kRules[] = {
    {&ReviewTexts::PR_NAME, sql_text::review::PR_NAME, "ชื่อรีวิวยาวเกินไป (ไม่เกิน 255 ตัวอักษร)"},
    {&ReviewTexts::PR_URL, sql_text::review::PR_URL, "ลิงก์ของรีวิวยาวเกินไป (ไม่เกิน 500 ตัวอักษร)"},
    {&ReviewTexts::PR_STATUS, sql_text::review::PR_STATUS, "สถานะของรีวิวไม่ถูกต้อง"},
    {&ReviewTexts::PR_TYPE, sql_text::review::PR_TYPE, "ประเภทของรีวิวไม่ถูกต้อง"},
};

}  // namespace

tarvo::Result<ReviewTexts> review_texts(const web::FormInput& form) {
    using Texts = tarvo::Result<ReviewTexts>;
    if (!web::values_are_utf8(form)) return Texts::failure(std::string(web::kNotUtf8));
    ReviewTexts texts{
        .PR_NAME = text::one_line(form.value("PR_NAME")),
        .PR_DETAIL = form.value("PR_DETAIL"),
        .PR_URL = form.value("PR_URL"),
        .PR_STATUS = form.value("PR_STATUS"),
        .PR_TYPE = form.value("PR_TYPE"),
    };
    for (const Rule& rule : kRules) {
        const auto width = sql::national_text_width(rule.column.type);
        if (width && text::utf16_units(texts.*rule.field) > *width) return Texts::failure(std::string(rule.too_long));
    }
    return texts;
}

}  // namespace reviews
