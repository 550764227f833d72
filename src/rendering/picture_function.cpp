/*
 * Builds the template values that describe a stored picture: its size and the names and widths of
 * its variants. Both template functions share one Pictures object, whose index answers what is
 * known of a picture. "picture" keeps the finished value beside that answer and reuses it while
 * the index returns the same one; "video_picture" builds its value on each call, because it adds
 * the address of the picture it settled on.
 */
#include "rendering/picture_function.hpp"

#include <map>
#include <memory>
#include <shared_mutex>
#include <string>

#include "pictures/picture_index.hpp"
#include "pictures/variants.hpp"
#include "pictures/video_thumbnails.hpp"

namespace rendering {
namespace {

// Shown while a review has no copy of its video's thumbnail.
constexpr std::string_view kSitePicture = "images/page4.jpg";

std::vector<std::pair<std::string, tmpl::Value>> picture_fields(const pictures::Shown& shown, std::string_view relative) {
    // Without a "/" rfind gives npos, and npos + 1 wraps to 0, so the whole text is the name;
    // "images/news/a.jpg" gives "a.jpg".
    const std::string_view name = relative.substr(relative.rfind('/') + 1);
    std::vector<tmpl::Value> variants;
    for (int width : shown.variants) {
        variants.push_back(tmpl::Value::map({{"Name", tmpl::Value::text(pictures::variant_name(name, width))},
                                             {"Width", tmpl::Value::integer(width)}}));
    }
    return {{"Width", tmpl::Value::integer(shown.width)},
            {"Height", tmpl::Value::integer(shown.height)},
            {"Variants", tmpl::Value::list(std::move(variants))}};
}

// What "picture" gives for each picture, kept while the index gives the same answer: a
// page names the same pictures view after view.
class Pictures {
public:
    explicit Pictures(const std::filesystem::path& site) : index_(site) {}

    std::shared_ptr<const pictures::Shown> shown(std::string_view relative) { return index_.find_shared(relative); }

    tmpl::Value fields(std::string_view relative) {
        auto shown = index_.find_shared(relative);
        {
            std::shared_lock lock(mutex_);
            auto it = made_.find(relative);
            // Compares pointers, not contents. The entry's own shared_ptr keeps the old answer
            // alive, so a new answer cannot reuse its address and pass for it.
            if (it != made_.end() && it->second.shown == shown) return it->second.fields;
        }
        // Built with no lock held, so two threads may both make the same value; the later
        // insert_or_assign just replaces the earlier.
        tmpl::Value fields = tmpl::Value::map(picture_fields(*shown, relative));
        std::unique_lock lock(mutex_);
        // Names come from the database; this many are forgotten rather than kept.
        if (made_.size() >= kMaxKept) made_.clear();
        made_.insert_or_assign(std::string(relative), Made{std::move(shown), fields});
        return fields;
    }

private:
    static constexpr std::size_t kMaxKept = 20'000;
    struct Made {
        std::shared_ptr<const pictures::Shown> shown;
        tmpl::Value fields;
    };
    pictures::PictureIndex index_;
    std::shared_mutex mutex_;
    std::map<std::string, Made, std::less<>> made_;
};

}  // namespace

void add_picture_functions(tmpl::FuncMap& functions, const std::filesystem::path& site) {
    auto pictures = std::make_shared<Pictures>(site);
    functions["picture"] = tmpl::func([pictures](std::string_view relative) -> tmpl::FuncResult {
        return pictures->fields(relative);
    });
    functions["video_picture"] = tmpl::func([pictures](std::string id) -> tmpl::FuncResult {
        std::string relative = pictures::video_thumbnail_path(id);
        auto shown = relative.empty() ? nullptr : pictures->shown(relative);
        // Reassigning relative here keeps the variant names and "Src" below in step with the
        // picture really shown.
        if (!shown || shown->width == 0) shown = pictures->shown(relative = kSitePicture);
        auto fields = picture_fields(*shown, relative);
        fields.emplace_back("Src", tmpl::Value::text("/" + relative));
        return tmpl::Value::map(std::move(fields));
    });
}

}  // namespace rendering
