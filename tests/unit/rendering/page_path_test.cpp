/*
 * Pins how a request path is turned into decisions: which template file it names, whether it can
 * be a page at all, whether it needs the back office gate, and whether it climbs out of the site
 * folder. These checks work on the text of the path alone, so no files are set up. Each table row
 * gives one path and its expected outcome, and the path is printed when a check fails.
 */
#include <gtest/gtest.h>

#include "rendering/page_path.hpp"

using namespace rendering;

// The leading "/" comes off first, and an empty name becomes "index". For "/a.html/" the text ends
// in "/", so no ".html" is removed; the "/" then goes, leaving "a.html" and the file
// "a.html.html". A path may be a page only when its extension is empty or exactly ".html".
TEST(PagePath, NamesDerivedFromTheRequestPath) {
    struct Case {
        const char* path;
        const char* clean_path;
        const char* ext;
        const char* page_name;
        const char* html_file;
        bool may_be_page;
    } cases[] = {
        {"/", "index", "", "index", "index.html", true},
        {"/index", "index", "", "index", "index.html", true},
        {"/index.html", "index.html", ".html", "index", "index.html", true},
        {"/branches", "branches", "", "branches", "branches.html", true},
        {"/product_ev/", "product_ev/", "", "product_ev", "product_ev.html", true},
        {"/backend_setting/main_news", "backend_setting/main_news", "", "backend_setting/main_news",
         "backend_setting/main_news.html", true},
        {"/backend_setting/index.html", "backend_setting/index.html", ".html", "backend_setting/index",
         "backend_setting/index.html", true},
        {"/backend_setting/css/site.css", "backend_setting/css/site.css", ".css", "backend_setting/css/site.css",
         "backend_setting/css/site.css.html", false},
        {"/backend_setting/report.pdf", "backend_setting/report.pdf", ".pdf", "backend_setting/report.pdf",
         "backend_setting/report.pdf.html", false},
        {"/new.models/list", "new.models/list", "", "new.models/list", "new.models/list.html", true},
        {"/page.htm", "page.htm", ".htm", "page.htm", "page.htm.html", false},
        {"/nothing", "nothing", "", "nothing", "nothing.html", true},
        // Letter case counts: ".HTML" is some other file.
        {"/index.HTML", "index.HTML", ".HTML", "index.HTML", "index.HTML.html", false},
        // One ".html" and then one "/" come off, in that order only.
        {"/a.html.html", "a.html.html", ".html", "a.html", "a.html.html", true},
        {"/a.html/", "a.html/", "", "a.html", "a.html.html", true},
        {"/.html", ".html", ".html", "index", "index.html", true},
        // The extension search stops at the last element, at "/" or "\".
        {"/v1.2/page", "v1.2/page", "", "v1.2/page", "v1.2/page.html", true},
        {"/a.b\\c", "a.b\\c", "", "a.b\\c", "a.b\\c.html", true},
        {"/archive.tar.gz", "archive.tar.gz", ".gz", "archive.tar.gz", "archive.tar.gz.html", false},
        {"/folder/", "folder/", "", "folder", "folder.html", true},
    };
    for (const auto& c : cases) {
        PagePath p = derive_page_path(c.path);
        EXPECT_EQ(p.clean_path, c.clean_path) << c.path;
        EXPECT_EQ(p.ext, c.ext) << c.path;
        // The page_name column holds the expected base_path, the name from which html_file is made
        // by adding ".html".
        EXPECT_EQ(p.base_path, c.page_name) << c.path;
        EXPECT_EQ(p.html_file, c.html_file) << c.path;
        EXPECT_EQ(p.may_be_page(), c.may_be_page) << c.path;
    }
}

// Both "/" and "\" separate elements, and a name that ends in a separator has an empty last
// element.
TEST(PagePath, CurrentPageIsTheLastElementOfThePageName) {
    EXPECT_EQ(current_page("index"), "index");
    EXPECT_EQ(current_page("backend_setting/main_promotion"), "main_promotion");
    EXPECT_EQ(current_page("new.models/list"), "list");
    EXPECT_EQ(current_page("a\\b"), "b");
    EXPECT_EQ(current_page("a/"), "");
}

// The gate applies to paths that start with "/backend_setting/", compared with letter case and
// with the closing slash. Below that prefix, a last element of index.html and anything under a
// css, js or images folder stay open at every depth shown, so the login page can load its styles.
// Other files, such as report.pdf, are gated.
TEST(PagePath, GateGuardsTheBackOfficeButNotItsLoginPageAndAssets) {
    struct Case {
        const char* path;
        bool gated;
    } cases[] = {
        {"/backend_setting/main_news", true},
        {"/backend_setting/main.html", true},
        {"/backend_setting/report.pdf", true},
        {"/backend_setting/", true},
        {"/backend_setting/templates/navbar.html", true},
        {"/backend_setting/index.html", false},
        {"/backend_setting/sub/index.html", false},
        {"/backend_setting/css/site.css", false},
        {"/backend_setting/js/app.js", false},
        {"/backend_setting/images/a.png", false},
        {"/backend_setting/deep/css/x.css", false},
        {"/backend_setting", false},
        {"/backend_settings/main", false},
        {"/index.html", false},
        {"/css/backend_setting/main", false},
        {"/Backend_setting/main", false},
    };
    for (const auto& c : cases) EXPECT_EQ(is_gated(c.path), c.gated) << c.path;
}

// A ".." counts only as a whole element between "/" or "\" separators, so "/a/..b" and "/..."
// pass. "/a/../index" is reported although it would resolve inside the folder. Two leading slashes
// are reported too, because the path is still absolute after one is taken off.
TEST(PagePath, PathsThatLeaveTheFolderAreRecognised) {
    struct Case {
        const char* path;
        bool escapes;
    } cases[] = {
        {"/a/../index", true},
        {"/..", true},
        {"/../etc/passwd", true},
        {"/a/..\\b", true},
        {"/a\\..\\b", true},
        {"//etc/passwd", true},
        {"/a/..b", false},
        {"/a/b..", false},
        {"/...", false},
        {"/index.html", false},
        {"/", false},
    };
    for (const auto& c : cases) EXPECT_EQ(escapes_folder(c.path), c.escapes) << c.path;
}
