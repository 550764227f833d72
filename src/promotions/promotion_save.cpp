// "/api/promotion/save": one promotion per uploaded picture. Each picture's file and row
// stand by themselves, so one bad picture does not cost the others.
#include <fmt/format.h>

#include "staff/auth.hpp"
#include "web/uploaded_pictures.hpp"
#include "log/log.hpp"
#include "promotions/content_form.hpp"
#include "promotions/editing_sql.hpp"
#include "promotions/picture_folders.hpp"
#include "promotions/picture_names.hpp"
#include "promotions/routes.hpp"
#include "text/utf8.hpp"

namespace promotions {

namespace {

constexpr std::string_view kNoPicture = "กรุณาเลือกรูปภาพอย่างน้อย 1 รูป";
constexpr std::string_view kNothingSaved = "ไม่สามารถบันทึกข้อมูลได้ กรุณาลองใหม่";

}  // namespace

http::Handler promotion_save(const web::App& app) {
    return [&app](http::Request& request, http::Response& response) {
        auto form = read_content_form(app, request, response, LogReadFailure::yes);
        if (!form) return;
        const std::string name = text::one_line(form->value("PN_NAME"));
        const std::string date = form->value("PN_DATE");
        const std::string time = form->value("PN_TIME");
        const std::string kind = form->value("PN_STATUS");
        const std::string state = form->value("PN_STATUSCLOSE");
        const auto& pictures = content_pictures(*form);
        logging::out("Received {} files for PN_IMAGES", pictures.size());
        if (pictures.empty()) return content_reply(response, false, kNoPicture);

        const std::filesystem::path folder = prepare_picture_folder(app, kPromotionPictureFolder);
        const std::string author = staff::session_user_name(app, request);
        int written = 0;
        for (std::size_t i = 0; i < pictures.size(); ++i) {
            const std::string file_name = promotion_save_picture_name(unix_nanos(app.now()), i, pictures[i].file_name());
            const std::string shown_path = (std::filesystem::path(kPromotionPictureFolder) / file_name).string();
            auto copied = web::store_picture(pictures[i], folder / file_name);
            if (copied.stage == http::FilePart::CopyStage::create) {
                logging::out("Error creating file {}: {}", shown_path, copied.error);
                continue;
            }
            if (!copied.ok()) {
                logging::out("Error copying file {}: {}", shown_path, copied.error);
                continue;
            }
            auto inserted = app.db->exec(sql_text::kPromotionInsert, {name, file_name, date, time, kind, state, author});
            if (!inserted.ok()) {
                logging::out("Error inserting database row {}: {}", i, inserted.error());
                continue;
            }
            ++written;
        }
        if (written == 0) return content_reply(response, false, kNothingSaved);
        content_reply(response, true, fmt::format("บันทึกข้อมูลเสร็จแล้ว {} รายการ", written));
    };
}

}  // namespace promotions
