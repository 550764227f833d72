// The stored file name of a model's picture.
#include "catalogue_admin/picture_name.hpp"

#include <fmt/format.h>

#include "text/text.hpp"

namespace catalogue_admin {

namespace {
// Characters that separate folders or are not allowed in file names on some systems.
constexpr std::string_view kReplacedCharacters = "\\/:*?\"<>|";
}

std::string_view uploaded_extension(std::string_view uploaded_name) {
    std::string_view element = uploaded_name;
    if (auto slash = element.find_last_of("/\\"); slash != std::string_view::npos) element.remove_prefix(slash + 1);
    auto dot = element.rfind('.');
    return dot == std::string_view::npos ? std::string_view{} : element.substr(dot);
}

std::string product_picture_name(const PictureNameParts& parts) {
    std::string model = text::replace_all(parts.model, " ", "_");
    std::string name = fmt::format("pd_{}_{}_{}_{}_{}{}", parts.brand, parts.serie, parts.fml, parts.tech, model,
                                   uploaded_extension(parts.uploaded_name));
    for (char& c : name) {
        if (c == ' ' || kReplacedCharacters.find(c) != std::string_view::npos) c = '_';
    }
    return name;
}

}  // namespace catalogue_admin
