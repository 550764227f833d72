// Pictures no row refers to any more: replaced promotion pictures, pictures of deleted
// entries, a model's older picture with another extension. Only the folders the back
// office stores uploads in are looked at, and only what it names there:
//   images/pd_*            model pictures (logos, placeholders and other files in images/
//                          are the deployment's own and never candidates)
//   images/promotions/*    promotion pictures
//   images/news/*          news pictures
// A picture's WebP variants go with it; variants whose picture is gone are unused too.
// Files changed in the last kSettleTime are left alone: an upload writes its file before
// its row, so a picture stored while the rows were read is not taken for an unused one.
#pragma once

#include <chrono>
#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include "sql/error.hpp"
#include "sql/pool.hpp"

namespace operations {

inline constexpr std::chrono::minutes kSettleTime{10};

// The file names the rows refer to, per folder.
struct PictureReferences {
    std::set<std::string> models;   // in images/
    std::set<std::string> entries;  // in images/promotions/ and images/news/
};

sql::Result<PictureReferences> picture_references(sql::Pool& db);

// The unused files below site/images, sorted.
std::vector<std::filesystem::path> unused_pictures(const std::filesystem::path& site, const PictureReferences& used);

}  // namespace operations
