// "/api/news/save": one news item with up to four pictures, one per slot.
#include <array>

#include "staff/auth.hpp"
#include "web/uploaded_pictures.hpp"
#include "log/log.hpp"
#include "promotions/content_form.hpp"
#include "promotions/editing_sql.hpp"
#include "promotions/picture_folders.hpp"
#include "promotions/picture_names.hpp"
#include "promotions/routes.hpp"

namespace promotions {

namespace {

constexpr std::string_view kTooManyPictures = "สามารถอัพโหลดรูปภาพได้สูงสุด 4 รูปเท่านั้น";
constexpr std::string_view kSaved = "บันทึกข้อมูลข่าวเสร็จเรียบร้อยแล้ว";
constexpr std::string_view kSaveFailed = "เกิดข้อผิดพลาดในการบันทึกข้อมูล";

}  // namespace

http::Handler news_save(const web::App& app) {
    return [&app](http::Request& request, http::Response& response) {
        auto form = read_content_form(app, request, response, LogReadFailure::no);
        if (!form) return;
        const auto& pictures = content_pictures(*form);
        if (pictures.size() > static_cast<std::size_t>(sql_text::kNewsPictureSlots)) {
            return content_reply(response, false, kTooManyPictures);
        }

        // A picture that cannot be stored leaves its slot empty; the item is saved anyway.
        const std::filesystem::path folder = prepare_picture_folder(app, kNewsPictureFolder);
        std::array<std::string, sql_text::kNewsPictureSlots> slots;
        for (std::size_t i = 0; i < pictures.size(); ++i) {
            std::string file_name = news_save_picture_name(unix_nanos(app.now()), i, pictures[i].file_name());
            if (web::store_picture(pictures[i], folder / file_name).ok()) slots[i] = std::move(file_name);
        }

        // Parameters in the column order of the insert; an empty slot is written as empty text.
        const sql::Params params{
            news_title(form->value("PN_NAME")),
            form->value("PN_DETAIL"),
            slots[0],
            form->value("PN_DATE"),
            form->value("PN_TIME"),
            form->value("PN_ALLDETAIL_1"),
            form->value("PN_STATUS"),
            form->value("PN_TYPE"),
            slots[1],
            slots[2],
            slots[3],
            form->value("PN_ALLDETAIL_2"),
            form->value("PN_ALLDETAIL_3"),
            form->value("PN_ALLDETAIL_4"),
            form->value("PN_STATUSCLOSE"),
            staff::session_user_name(app, request),
        };
        auto inserted = app.db->exec(sql_text::kNewsInsert, params);
        if (!inserted.ok()) {
            logging::out("❌ Error saving news: {}", inserted.error());
            return content_reply(response, false, kSaveFailed);
        }
        content_reply(response, true, kSaved);
    };
}

}  // namespace promotions
