// "/api/promotion/upload-image": stores a new first picture of an entry and points the
// entry at it. The file is written before the database, and stays when the update fails.
#include "staff/auth.hpp"
#include "web/endpoint.hpp"
#include "web/input.hpp"
#include "web/reply.hpp"
#include "web/uploaded_pictures.hpp"
#include "log/log.hpp"
#include "promotions/entries_sql.hpp"
#include "promotions/picture_folders.hpp"
#include "promotions/picture_names.hpp"
#include "promotions/routes.hpp"

namespace promotions {

http::Handler promotion_upload_image(const web::App& app) {
    return [&app](http::Request& request, http::Response& response) {
        if (!staff::endpoint_check(app, request, response)) return;
        if (!web::require_post(request, response)) return;
        auto read = web::FormInput::read(request, web::kPictureUploadBudget, web::FormBody::multipart,
                                          app.upload_limit);
        if (!read.ok()) return web::answer_read_failure(response, read, app.upload_limit);
        const std::string id = read.input.value("id");
        const auto& images = read.input.files("image");
        if (images.empty()) return web::plain_error(response, 400, "Image file is required");
        if (!web::names_are_clean(read.input, {"id"})) return web::plain_error(response, 400, web::kUncleanName);
        if (web::refuse_undecodable_pictures(read.input, response)) return;

        const std::filesystem::path folder = prepare_picture_folder(app, kPromotionPictureFolder);
        const std::string file_name =
            promotion_upload_picture_name(id, unix_seconds(app.now()), images.front().file_name());
        auto copied = web::store_picture(images.front(), folder / file_name);
        if (!copied.ok()) {
            if (copied.stage == http::FilePart::CopyStage::create) {
                logging::out("❌ Error creating file: {}", copied.error);
            } else {
                logging::out("❌ Error copying file: {}", copied.error);
            }
            return web::plain_error(response, 500, "Failed to save image");
        }

        // The id goes in as sent: the database's own conversion refuses one that is no number.
        auto updated = app.db->exec(sql_text::kPictureUpdate, {file_name, id});
        if (!updated.ok()) {
            logging::out("❌ Error updating database: {}", updated.error());
            return web::picture_upload_error(response, "Database update failed");
        }
        logging::out("✅ Updated image for promotion {}: {}", id, file_name);
        web::picture_upload_success(response, file_name);
    };
}

}  // namespace promotions
