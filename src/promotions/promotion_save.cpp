// "/api/promotion/save": one promotion per uploaded picture. Each picture's file and row
// stand by themselves, so one bad picture does not cost the others.
#include <fmt/format.h>

#include "log/log.hpp"
#include "promotions/content_form.hpp"
#include "promotions/editing_sql.hpp"
#include "promotions/picture_folders.hpp"
#include "promotions/picture_names.hpp"
#include "promotions/routes.hpp"
#include "sql/pool.hpp"
#include "staff/auth.hpp"
#include "text/utf8.hpp"
#include "web/reply.hpp"
#include "web/uploaded_pictures.hpp"

namespace promotions {

namespace {

constexpr std::string_view kNoPicture = "กรุณาเลือกรูปภาพอย่างน้อย 1 รูป";
constexpr std::string_view kNothingSaved = "ไม่สามารถบันทึกข้อมูลได้ กรุณาลองใหม่";

// A new promotion's row (promotions.promotion_insert): the date and time as the form sent them.
struct NewPromotion {
    // The designated initializers in save_promotions must follow this declaration order, or the
    // code does not compile.
    std::string PN_NAME, PN_IMG_1, PN_DATE, PN_TIME, PN_STATUS, PN_STATUSCLOSE, US_NAME;
};
TARVO_RECORD(NewPromotion, PN_NAME, PN_IMG_1, PN_DATE, PN_TIME, PN_STATUS, PN_STATUSCLOSE, US_NAME)

}  // namespace

void save_promotions(const web::Call& call, const web::FormInput& form) {
    // Filled once from the form and reused for every picture. Only PN_IMG_1 changes in the loop,
    // so the rows differ in their picture name alone.
    NewPromotion row{
        .PN_NAME = text::one_line(form.value("PN_NAME")),
        .PN_IMG_1 = {},
        .PN_DATE = form.value("PN_DATE"),
        .PN_TIME = form.value("PN_TIME"),
        .PN_STATUS = form.value("PN_STATUS"),
        .PN_STATUSCLOSE = form.value("PN_STATUSCLOSE"),
        .US_NAME = staff::session_user_name(call.app, call.request),
    };
    const auto& pictures = content_pictures(form);
    logging::debug("Received {} files for PN_IMAGES", pictures.size());
    // Leaves before the folder is created or anything is written.
    if (pictures.empty()) return web::outcome(call.response, false, kNoPicture);

    const std::filesystem::path folder = prepare_picture_folder(call.app, kPromotionPictureFolder);
    int written = 0;
    for (std::size_t i = 0; i < pictures.size(); ++i) {
        // The position keeps names within one request apart even when two clock readings are
        // equal: at stamp 1700000000, the second file "a/b.png" becomes "1700000000_1_b.png".
        row.PN_IMG_1 = promotion_save_picture_name(unix_nanos(call.app.now()), i, pictures[i].file_name());
        const std::string shown_path = (std::filesystem::path(kPromotionPictureFolder) / row.PN_IMG_1).string();
        auto copied = web::store_picture(pictures[i], folder / row.PN_IMG_1);
        // Tested ahead of the general check so that a file that could not be created gets its own
        // log text. Either failure skips the insert and moves on to the next picture.
        if (copied.stage == http::FilePart::CopyStage::create) {
            logging::out("Error creating file {}: {}", shown_path, copied.error);
            continue;
        }
        if (!copied.ok()) {
            logging::out("Error copying file {}: {}", shown_path, copied.error);
            continue;
        }
        // Runs only once the file is stored, so no row is inserted for a picture whose copy
        // failed.
        auto inserted = call.app.db->exec(sql_text::kPromotionInsert, row);
        if (!inserted.ok()) {
            logging::out("Error inserting database row {}: {}", i, inserted.error());
            continue;
        }
        ++written;
    }
    // One saved picture is enough for success: if one of three fails, the reply reports 2 and the
    // failure appears only in the log.
    if (written == 0) return web::outcome(call.response, false, kNothingSaved);
    web::outcome(call.response, true, fmt::format("บันทึกข้อมูลเสร็จแล้ว {} รายการ", written));
}

}  // namespace promotions
