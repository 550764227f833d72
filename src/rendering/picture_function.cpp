#include "rendering/picture_function.hpp"

#include <memory>
#include <string>

#include "pictures/picture_index.hpp"
#include "pictures/variants.hpp"

namespace rendering {

tmpl::Function picture_function(const std::filesystem::path& site) {
    auto index = std::make_shared<pictures::PictureIndex>(site);
    return tmpl::func([index](std::string relative) -> tmpl::FuncResult {
        const pictures::Shown shown = index->find(relative);
        const std::string name = std::filesystem::path(relative).filename().string();
        std::vector<tmpl::Value> variants;
        for (int width : shown.variants) {
            variants.push_back(tmpl::Value::map({{"Name", tmpl::Value::text(pictures::variant_name(name, width))},
                                                 {"Width", tmpl::Value::integer(width)}}));
        }
        return tmpl::Value::map({{"Width", tmpl::Value::integer(shown.width)},
                                 {"Height", tmpl::Value::integer(shown.height)},
                                 {"Variants", tmpl::Value::list(std::move(variants))}});
    });
}

}  // namespace rendering
