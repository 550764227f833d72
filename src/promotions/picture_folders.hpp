// The folders below the site folder where promotion and news pictures are stored.
#pragma once

#include <filesystem>
#include <string_view>

#include "web/app.hpp"

namespace promotions {

inline constexpr std::string_view kPromotionPictureFolder = "images/promotions";
inline constexpr std::string_view kNewsPictureFolder = "images/news";

// The folder below the site folder, created with any missing parent (rwxrwxrwx before the
// process's mask). A failure is ignored: the file creations that follow report it.
std::filesystem::path prepare_picture_folder(const web::App& app, std::string_view folder);

}  // namespace promotions
