// Creates the picture folders on demand.
#include "promotions/picture_folders.hpp"

#include <system_error>

namespace promotions {

std::filesystem::path prepare_picture_folder(const web::App& app, std::string_view folder) {
    std::filesystem::path path = app.site / folder;
    std::error_code ignored;
    std::filesystem::create_directories(path, ignored);
    return path;
}

}  // namespace promotions
