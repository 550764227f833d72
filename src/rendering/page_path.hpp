// From a request path to the page it names: the names the page handler works with, and
// which paths the back-office gate guards. Pure functions of the path.
#pragma once

#include <string>
#include <string_view>

namespace rendering {

// The names derived from a decoded, clean request path ("/backend_setting/main_news").
struct PagePath {
    std::string clean_path;  // the path ("/index" for "/") without its leading "/"
    std::string base_path;   // the page name: clean_path without ".html", then without "/"; "index" when empty
    std::string ext;         // ".css": from the last "." of clean_path's last element; empty when none
    std::string html_file;   // the page file below the site folder: base_path + ".html"

    // A page when the extension is none or ".html" (letter case counts) and html_file
    // exists; otherwise the path names a plain file.
    bool may_be_page() const { return ext.empty() || ext == ".html"; }
};

PagePath derive_page_path(std::string_view path);

// The last element of a page name, split at "/" or "\": "main_news" for
// "backend_setting/main_news".
std::string_view current_page(std::string_view page_name);

// True for the paths behind the back-office gate: under "/backend_setting/", except the
// login page (a path ending in "index.html") and the style sheets, scripts and pictures
// that the login page needs.
bool is_gated(std::string_view path);

// True when the path could name something outside the folder it is resolved against: it
// has a ".." element (between "/" or "\" separators) or begins with "//" (which would
// make the page file an absolute path).
bool escapes_folder(std::string_view path);

}  // namespace rendering
