// A catalogue model's picture: stored in images/ under a name made from the model's key
// and recorded in PD_IMG of its settings row. A model's first picture also shows it.
#include <sys/stat.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <string_view>

#include "catalogue_admin/picture_name.hpp"
#include "catalogue_admin/routes.hpp"
#include "staff/auth.hpp"
#include "web/endpoint.hpp"
#include "web/input.hpp"
#include "web/reply.hpp"
#include "catalogue_admin/settings_upsert.hpp"
#include "web/uploaded_pictures.hpp"
#include "log/log.hpp"
#include "text/text.hpp"

namespace catalogue_admin {

namespace {

// Where pictures live, below the site folder; the static route "/images/" serves it.
constexpr std::string_view kPictureFolder = "images";
constexpr mode_t kPictureFolderMode = 0755;

constexpr std::string_view kNoImage = "Error retrieving image";
constexpr std::string_view kMissingParameters = "Missing required parameters";
constexpr std::string_view kCannotCreate = "Error saving image";
constexpr std::string_view kCannotCopy = "Error copying image";
constexpr std::string_view kDatabaseFailed = "Database update failed";

std::string trimmed(std::string_view s) { return std::string(text::trim_space(s)); }

// Creates the folder when it is missing. A failure shows when the picture is written.
void ensure_folder(const std::filesystem::path& folder) { (void)::mkdir(folder.c_str(), kPictureFolderMode); }

}  // namespace

http::Handler upload_product_image(const web::App& app) {
    return [&app](http::Request& request, http::Response& response) {
        if (!staff::endpoint_check(app, request, response)) return;
        if (!web::require_post(request, response)) return;
        // Picture content beyond the budget is spooled to a temporary file, not refused.
        auto read = web::FormInput::read(request, web::kPictureUploadBudget, web::FormBody::multipart,
                                          app.upload_limit);
        if (!read.ok()) return web::answer_read_failure(response, read, app.upload_limit);
        const web::FormInput& form = read.input;

        const auto& images = form.files("image");
        if (images.empty()) return web::plain_error(response, 400, kNoImage);
        const http::FilePart& image = images.front();

        catalogue_admin::ModelKey model{trimmed(form.value("tech")), trimmed(form.value("brand")), trimmed(form.value("serie"))};
        std::string fml = trimmed(form.value("fml"));         // only feeds the file name
        std::string model_text = trimmed(form.value("model"));  // optional, only feeds the file name
        if (model.tech.empty() || model.brand.empty() || model.serie.empty() || fml.empty())
            return web::plain_error(response, 400, kMissingParameters);
        if (!web::names_are_clean(form) ||
            !std::ranges::all_of(std::initializer_list<std::string_view>{model.tech, model.brand, model.serie, fml, model_text},
                                 web::is_clean_name))
            return web::plain_error(response, 400, web::kUncleanName);
        if (web::refuse_undecodable_pictures(form, response)) return;

        std::string name = product_picture_name({.brand = model.brand,
                                                 .serie = model.serie,
                                                 .fml = fml,
                                                 .tech = model.tech,
                                                 .model = model_text,
                                                 .uploaded_name = image.file_name()});
        std::filesystem::path folder = app.site / kPictureFolder;
        ensure_folder(folder);
        if (auto copied = web::store_picture(image, folder / name); !copied.ok()) {
            bool not_created = copied.stage == http::FilePart::CopyStage::create;
            return web::plain_error(response, 500, not_created ? kCannotCreate : kCannotCopy);
        }

        // The picture stays on disk even when it cannot be recorded.
        if (auto recorded = catalogue_admin::upsert_model_setting(*app.db, catalogue_admin::ModelSetting::PdImg, model, name);
            !recorded.ok()) {
            logging::out("❌ Upload DB Error (Upsert): {}", recorded.error());
            return web::plain_error(response, 500, kDatabaseFailed);
        }
        logging::out("✅ Uploaded image for {}: {}", model.tech, name);
        web::picture_upload_formatted(response, name);
    };
}

}  // namespace catalogue_admin
