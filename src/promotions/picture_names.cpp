// Builds the file names of uploaded promotion and news pictures.
#include "promotions/picture_names.hpp"

#include <fmt/format.h>

#include "text/text.hpp"

namespace promotions {

namespace {

// Characters that could name another folder or that file systems refuse.
constexpr std::string_view kUnsafeNameCharacters = "\\/:*?\"<>|";

// A room of 0 bytes still takes the shortened form in the news save, not in the update.
constexpr std::ptrdiff_t kNewsSaveMinRoom = 0;
// With a 31-byte prefix and a 69-byte extension the room is 0, so the update keeps 5 bytes of the
// name, where a minimum of 0 would keep none.
constexpr std::ptrdiff_t kNewsUpdateMinRoom = 1;

}  // namespace

// The result is a view into client_name and must not outlive it. A name that ends in a separator
// gives an empty view.
std::string_view uploaded_name(std::string_view client_name) {
    std::size_t cut = client_name.find_last_of("/\\");
    return cut == std::string_view::npos ? client_name : client_name.substr(cut + 1);
}

// "a.tar.gz" gives ".gz", and a name whose only dot comes first is all extension.
std::string_view extension_of(std::string_view name) {
    std::size_t dot = name.rfind('.');
    return dot == std::string_view::npos ? std::string_view() : name.substr(dot);
}

std::int64_t unix_nanos(std::chrono::system_clock::time_point t) {
    return std::chrono::duration_cast<std::chrono::nanoseconds>(t.time_since_epoch()).count();
}

std::int64_t unix_seconds(std::chrono::system_clock::time_point t) {
    return std::chrono::duration_cast<std::chrono::seconds>(t.time_since_epoch()).count();
}

std::string shortened_picture_name(std::string_view prefix, std::string_view name, std::ptrdiff_t min_room) {
    std::string out(prefix);
    if (prefix.size() + name.size() <= kNewsPictureNameBytes) {
        out.append(name);
        return out;
    }
    std::string_view extension = extension_of(name);
    // Computed with signed numbers, because a long extension makes the room negative and an
    // unsigned result would wrap to a huge value.
    std::ptrdiff_t room = static_cast<std::ptrdiff_t>(kNewsPictureNameBytes) -
                          static_cast<std::ptrdiff_t>(prefix.size()) - static_cast<std::ptrdiff_t>(extension.size());
    // A 31-byte prefix and ".jpg" leave 65 bytes, so an 80-byte name becomes 31 + 65 + 4 = 100. In
    // the fallback the result can exceed 100 bytes, as the extension is never cut.
    std::size_t keep = room >= min_room ? static_cast<std::size_t>(room) : kFallbackNameBytes;
    out.append(text::utf8_prefix(name, keep));
    out.append(extension);
    return out;
}

std::string promotion_save_picture_name(std::int64_t nanos, std::size_t position, std::string_view client_name) {
    return fmt::format("{}_{}_{}", nanos, position, uploaded_name(client_name));
}

std::string news_save_picture_name(std::int64_t nanos, std::size_t position, std::string_view client_name) {
    return shortened_picture_name(fmt::format("news_{}_{}_", nanos, position), uploaded_name(client_name),
                                  kNewsSaveMinRoom);
}

std::string news_update_picture_name(std::int64_t nanos, int slot, std::string_view client_name) {
    return shortened_picture_name(fmt::format("news_upd_{}_{}_", nanos, slot), uploaded_name(client_name),
                                  kNewsUpdateMinRoom);
}

std::string promotion_upload_picture_name(std::string_view id, std::int64_t seconds, std::string_view client_name) {
    std::string name = fmt::format("promo_{}_{}{}", id, seconds, extension_of(uploaded_name(client_name)));
    // Runs over the finished name, so it covers the id as well as the extension: an id "1/2"
    // becomes "1_2".
    for (char& c : name) {
        if (kUnsafeNameCharacters.find(c) != std::string_view::npos) c = '_';
    }
    return name;
}

}  // namespace promotions
