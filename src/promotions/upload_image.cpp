// "/api/promotion/upload-image": stores a new first picture of an entry and points the
// entry at it. The file is written before the database, and stays when the update fails.
#include "log/log.hpp"
#include "promotions/entries_sql.hpp"
#include "promotions/picture_folders.hpp"
#include "promotions/picture_names.hpp"
#include "promotions/routes.hpp"
#include "sql/pool.hpp"
#include "web/reply.hpp"
#include "web/uploaded_pictures.hpp"

namespace promotions {

namespace {

// The entry's new first picture (promotions.picture_update); the id as the form sent it.
struct PictureChange {
    std::string PN_IMG_1;
    std::string PN_ID;
};
TARVO_RECORD(PictureChange, PN_IMG_1, PN_ID)

}  // namespace

void upload_entry_picture(const web::Call& call, const web::FormInput& form) {
    const std::string id = form.value("id");
    const auto& images = form.files("image");
    if (images.empty()) throw http::Refusal(400, "Image file is required");
    if (!web::names_are_clean(form, {"id"})) throw http::Refusal(400, std::string(web::kUncleanName));
    if (auto refused = web::undecodable_picture(form)) throw http::Refusal(400, std::move(*refused));

    const std::filesystem::path folder = prepare_picture_folder(call.app, kPromotionPictureFolder);
    const PictureChange change{promotion_upload_picture_name(id, unix_seconds(call.app.now()), images.front().file_name()),
                               id};
    auto copied = web::store_picture(images.front(), folder / change.PN_IMG_1);
    if (!copied.ok()) {
        if (copied.stage == http::FilePart::CopyStage::create) {
            logging::out("❌ Error creating file: {}", copied.error);
        } else {
            logging::out("❌ Error copying file: {}", copied.error);
        }
        return web::plain_error(call.response, 500, "Failed to save image");
    }

    // The id goes in as sent: the database's own conversion refuses one that is no number.
    auto updated = call.app.db->exec(sql_text::kPictureUpdate, change);
    if (!updated.ok()) {
        logging::out("❌ Error updating database: {}", updated.error());
        return web::picture_upload_error(call.response, "Database update failed");
    }
    logging::out("✅ Updated image for promotion {}: {}", id, change.PN_IMG_1);
    web::picture_upload_success(call.response, change.PN_IMG_1);
}

}  // namespace promotions
