/*
 * Works on the text of a request path alone, without looking at the file system. derive_page_path
 * cuts each name from the one before, so its steps depend on their order; the other functions
 * judge or split a path independently of it.
 */
#include "rendering/page_path.hpp"

#include <array>

namespace rendering {

namespace {

constexpr std::string_view kHtml = ".html";
constexpr std::string_view kHomePage = "index";
constexpr std::string_view kBackOffice = "/backend_setting/";
constexpr std::string_view kLoginPageSuffix = "index.html";
constexpr std::array<std::string_view, 3> kUngatedFolders{"/css/", "/js/", "/images/"};

bool is_separator(char c) { return c == '/' || c == '\\'; }

std::string_view extension(std::string_view path) {
    // The test compares before it decrements, so the unsigned index visits 0 and stops without
    // wrapping.
    for (std::size_t i = path.size(); i-- > 0;) {
        if (is_separator(path[i])) return {};
        if (path[i] == '.') return path.substr(i);
    }
    return {};
}

}  // namespace

PagePath derive_page_path(std::string_view path) {
    std::string_view clean = path == "/" ? std::string_view("/index") : path;
    if (clean.starts_with('/')) clean.remove_prefix(1);

    std::string_view base = clean;
    // For "/news/" the base becomes "news" and the file "news.html"; ext stays empty because the
    // scan from the end meets the slash first.
    if (base.ends_with(kHtml)) base.remove_suffix(kHtml.size());
    if (base.ends_with('/')) base.remove_suffix(1);
    // Reached by an empty path or "/.html"; "/" has already become "/index".
    if (base.empty()) base = kHomePage;

    PagePath p;
    p.clean_path = std::string(clean);
    p.base_path = std::string(base);
    p.ext = std::string(extension(clean));
    p.html_file = p.base_path + std::string(kHtml);
    return p;
}

std::string_view current_page(std::string_view page_name) {
    for (std::size_t i = page_name.size(); i-- > 0;)
        if (is_separator(page_name[i])) return page_name.substr(i + 1);
    return page_name;
}

bool is_gated(std::string_view path) {
    if (!path.starts_with(kBackOffice) || path.ends_with(kLoginPageSuffix)) return false;
    for (std::string_view folder : kUngatedFolders)
        if (path.find(folder) != std::string_view::npos) return false;
    return true;
}

bool escapes_folder(std::string_view path) {
    if (path.starts_with("//")) return true;
    std::size_t start = 0;
    // Compares whole elements: "a/../b" is caught at its second element, "a..b" passes as one. A
    // trailing separator leaves one last empty element, which is harmless.
    while (start <= path.size()) {
        std::size_t end = start;
        while (end < path.size() && !is_separator(path[end])) ++end;
        if (path.substr(start, end - start) == "..") return true;
        start = end + 1;
    }
    return false;
}

}  // namespace rendering
