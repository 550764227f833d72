#include "operations/unused_pictures.hpp"

#include <algorithm>
#include <string_view>
#include <system_error>

#include "operations/unused_pictures_sql.hpp"
#include "pictures/variants.hpp"
#include "text/text.hpp"

namespace operations {
namespace {

constexpr std::string_view kModelPicturePrefix = "pd_";

// Column values as the upload endpoints store them; blanks a database pads with are not
// part of a file name the site writes.
void add_names(const sql::Row& row, std::set<std::string>& names) {
    for (std::size_t column = 0; column < row.size(); ++column) {
        if (row.is_null(column)) continue;
        std::string name(text::trim_space(row.text(column)));
        if (!name.empty()) names.insert(std::move(name));
    }
}

// "a.png.480w.webp" -> "a.png".
std::string picture_of_variant(const std::string& variant) {
    std::string_view name = variant;
    name.remove_suffix(std::string_view(".webp").size());
    return std::string(name.substr(0, name.rfind('.')));
}

// The unused files of one folder: pictures `used` does not name (in images/ only the model
// pictures are candidates), and variants whose picture is unused or gone.
void collect(const std::filesystem::path& folder, const std::set<std::string>& used, bool only_model_pictures,
             std::vector<std::filesystem::path>& unused) {
    std::error_code ec;
    const auto settled = std::filesystem::file_time_type::clock::now() - kSettleTime;
    std::set<std::string> kept;  // pictures present and used, or too new to judge
    std::vector<std::string> variants;
    for (const auto& entry : std::filesystem::directory_iterator(folder, ec)) {
        std::error_code type_error;
        if (!entry.is_regular_file(type_error)) continue;
        std::string name = entry.path().filename().string();
        if (name.starts_with('.')) continue;  // .gitkeep and the like: no pictures
        std::error_code time_error;
        const bool recent = entry.last_write_time(time_error) > settled || time_error;
        if (pictures::is_variant_name(name)) {
            if (!recent) variants.push_back(std::move(name));
            continue;
        }
        if (only_model_pictures && !name.starts_with(kModelPicturePrefix)) {
            kept.insert(std::move(name));  // the deployment's own files, and their variants
        } else if (used.contains(name) || recent) {
            kept.insert(std::move(name));
        } else {
            unused.push_back(entry.path());
        }
    }
    for (const std::string& variant : variants) {
        if (!kept.contains(picture_of_variant(variant))) unused.push_back(folder / variant);
    }
}

}  // namespace

sql::Result<PictureReferences> picture_references(sql::Pool& db) {
    PictureReferences references;
    auto models = db.query(sql_text::kModelPictures);
    if (!models.ok()) return models.error();
    for (const sql::Row& row : models.value()) add_names(row, references.models);
    auto entries = db.query(sql_text::kEntryPictures);
    if (!entries.ok()) return entries.error();
    for (const sql::Row& row : entries.value()) add_names(row, references.entries);
    return references;
}

std::vector<std::filesystem::path> unused_pictures(const std::filesystem::path& site, const PictureReferences& used) {
    std::vector<std::filesystem::path> unused;
    const std::filesystem::path images = site / "images";
    collect(images, used.models, true, unused);
    collect(images / "promotions", used.entries, false, unused);
    collect(images / "news", used.entries, false, unused);
    std::sort(unused.begin(), unused.end());
    return unused;
}

}  // namespace operations
