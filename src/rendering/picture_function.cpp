#include "rendering/picture_function.hpp"

#include <memory>
#include <string>

#include "pictures/picture_index.hpp"
#include "pictures/variants.hpp"
#include "pictures/video_thumbnails.hpp"

namespace rendering {
namespace {

// Shown while a review has no copy of its video's thumbnail.
constexpr std::string_view kSitePicture = "images/page4.jpg";

std::vector<std::pair<std::string, tmpl::Value>> picture_fields(const pictures::Shown& shown, std::string_view relative) {
    const std::string name = std::filesystem::path(relative).filename().string();
    std::vector<tmpl::Value> variants;
    for (int width : shown.variants) {
        variants.push_back(tmpl::Value::map({{"Name", tmpl::Value::text(pictures::variant_name(name, width))},
                                             {"Width", tmpl::Value::integer(width)}}));
    }
    return {{"Width", tmpl::Value::integer(shown.width)},
            {"Height", tmpl::Value::integer(shown.height)},
            {"Variants", tmpl::Value::list(std::move(variants))}};
}

}  // namespace

void add_picture_functions(tmpl::FuncMap& functions, const std::filesystem::path& site) {
    auto index = std::make_shared<pictures::PictureIndex>(site);
    functions["picture"] = tmpl::func([index](std::string relative) -> tmpl::FuncResult {
        return tmpl::Value::map(picture_fields(index->find(relative), relative));
    });
    functions["video_picture"] = tmpl::func([index](std::string id) -> tmpl::FuncResult {
        std::string relative = pictures::video_thumbnail_path(id);
        pictures::Shown shown = relative.empty() ? pictures::Shown{} : index->find(relative);
        if (shown.width == 0) shown = index->find(relative = kSitePicture);
        auto fields = picture_fields(shown, relative);
        fields.emplace_back("Src", tmpl::Value::text("/" + relative));
        return tmpl::Value::map(std::move(fields));
    });
}

}  // namespace rendering
