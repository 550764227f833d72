// "/api/news/update": changes an entry's texts, kind and type, records the editor, and
// replaces the pictures of the slots for which a new picture came.
#include <string>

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

constexpr std::string_view kUpdated = "แก้ไขข้อมูลข่าวเรียบร้อยแล้ว";
constexpr std::string_view kUpdateFailed = "เกิดข้อผิดพลาดในการบันทึกข้อมูล";

}  // namespace

http::Handler news_update(const web::App& app) {
    return [&app](http::Request& request, http::Response& response) {
        auto form = read_content_form(app, request, response, LogReadFailure::no);
        if (!form) return;
        const std::int64_t id = form_entry_id(form->value("PN_ID"));
        sql::Params params{
            news_title(form->value("PN_NAME")),
            form->value("PN_DETAIL"),
            form->value("PN_STATUS"),
            form->value("PN_TYPE"),
            form->value("PN_ALLDETAIL_1"),
            form->value("PN_ALLDETAIL_2"),
            form->value("PN_ALLDETAIL_3"),
            form->value("PN_ALLDETAIL_4"),
            staff::session_user_name(app, request),
            form->value("PN_DATEEDIT"),
            form->value("PN_TIMEEDIT"),
        };

        // Each stored picture adds its slot to the statement and its name as the next
        // parameter; a slot without a stored picture keeps its column as it is.
        const std::filesystem::path folder = prepare_picture_folder(app, kNewsPictureFolder);
        unsigned replaced = 0;
        for (int slot = 1; slot <= sql_text::kNewsPictureSlots; ++slot) {
            const auto& files = form->files("PN_IMG_" + std::to_string(slot));
            if (files.empty()) continue;
            std::string file_name = news_update_picture_name(unix_nanos(app.now()), slot, files.front().file_name());
            if (!web::store_picture(files.front(), folder / file_name).ok()) continue;
            replaced |= 1u << (slot - 1);
            params.emplace_back(std::move(file_name));
        }
        params.emplace_back(id);

        auto updated = app.db->exec(sql_text::kNewsUpdates[replaced], params);
        if (!updated.ok()) {
            logging::out("❌ Error updating news {}: {}", id, updated.error());
            return content_reply(response, false, kUpdateFailed);
        }
        content_reply(response, true, kUpdated);
    };
}

}  // namespace promotions
