// A catalogue model's picture: stored in images/ under a name made from the model's key
// and recorded in PD_IMG of its settings row. A model's first picture also shows it.
#include <sys/stat.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <string_view>

#include "catalogue_admin/picture_name.hpp"
#include "catalogue_admin/routes.hpp"
#include "catalogue_admin/settings_upsert.hpp"
#include "http/endpoint.hpp"
#include "log/log.hpp"
#include "text/text.hpp"
#include "web/reply.hpp"
#include "web/uploaded_pictures.hpp"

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

[[noreturn]] void refuse(std::string_view text) { throw http::Refusal(400, std::string(text)); }

}  // namespace

Change upload_product_image(const web::Call& call, const web::FormInput& form) {
    const auto& images = form.files("image");
    if (images.empty()) refuse(kNoImage);
    const http::FilePart& image = images.front();

    ModelSettings model{.PRODUCT_TECHNAME = trimmed(form.value("tech")),
                        .BRAND_NO = trimmed(form.value("brand")),
                        .SERIE_NO = trimmed(form.value("serie"))};
    const std::string fml = trimmed(form.value("fml"));           // only feeds the file name
    const std::string model_text = trimmed(form.value("model"));  // optional, only feeds the file name
    if (model.PRODUCT_TECHNAME.empty() || model.BRAND_NO.empty() || model.SERIE_NO.empty() || fml.empty()) {
        refuse(kMissingParameters);
    }
    if (!web::names_are_clean(form) ||
        !std::ranges::all_of(std::initializer_list<std::string_view>{model.PRODUCT_TECHNAME, model.BRAND_NO,
                                                                     model.SERIE_NO, fml, model_text},
                             web::is_clean_name)) {
        refuse(web::kUncleanName);
    }
    if (auto refusal = web::undecodable_picture(form)) refuse(*refusal);

    model.PD_IMG = product_picture_name({.brand = model.BRAND_NO,
                                         .serie = model.SERIE_NO,
                                         .fml = fml,
                                         .tech = model.PRODUCT_TECHNAME,
                                         .model = model_text,
                                         .uploaded_name = image.file_name()});
    std::filesystem::path folder = call.app.site / kPictureFolder;
    ensure_folder(folder);
    if (auto copied = web::store_picture(image, folder / model.PD_IMG); !copied.ok()) {
        bool not_created = copied.stage == http::FilePart::CopyStage::create;
        web::plain_error(call.response, 500, not_created ? kCannotCreate : kCannotCopy);
        return Change::none;
    }

    // The picture stays on disk even when it cannot be recorded.
    if (auto recorded = upsert_model_setting(*call.app.db, ModelSetting::PdImg, model); !recorded.ok()) {
        logging::out("❌ Upload DB Error (Upsert): {}", recorded.error());
        web::plain_error(call.response, 500, kDatabaseFailed);
        return Change::none;
    }
    logging::out("✅ Uploaded image for {}: {}", model.PRODUCT_TECHNAME, model.PD_IMG);
    web::picture_upload_formatted(call.response, model.PD_IMG);
    return Change::written;
}

}  // namespace catalogue_admin
