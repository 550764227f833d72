// The stored file name of a model's picture, made from the model's key, its family, its
// model text and the extension of the uploaded file. Whatever the inputs hold, the result
// is one file name (no "/" or "\", beginning with "pd_"), so it lies directly in images/.
#pragma once

#include <string>
#include <string_view>

namespace catalogue_admin {

// The values as the upload endpoint uses them: trimmed, uploaded_name as the client sent it.
struct PictureNameParts {
    std::string_view brand;
    std::string_view serie;
    std::string_view fml;
    std::string_view tech;
    std::string_view model;  // may be empty
    std::string_view uploaded_name;
};

// From the last "." of the name's last element (after its last "/" or "\") to its end,
// letter case kept; empty when that element has no ".".
std::string_view uploaded_extension(std::string_view uploaded_name);

// pd_BRAND_SERIE_FML_TECH_MODEL.EXT with blanks and the characters \ / : * ? " < > |
// turned into "_", e.g. pd_HON_002_F01_NF110_Wave_110i.JPG.
std::string product_picture_name(const PictureNameParts& parts);

}  // namespace catalogue_admin
