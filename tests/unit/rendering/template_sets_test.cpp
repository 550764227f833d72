/*
 * Checks when a kept template set may be reused and when its files must be read again. Each test
 * gets a fresh temporary folder and a fresh, empty TemplateSets, then edits, replaces or removes
 * files between calls. The page text includes the shared part, so the output shows which version
 * of the part was used, while comparing the returned sets shows whether a new one was parsed.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <thread>

#include "rendering/template_sets.hpp"
#include "temp_dir.hpp"

using rendering::TemplateSets;
using testing_support::TempDir;

namespace {

class TemplateSetsTest : public ::testing::Test {
protected:
    TemplateSetsTest() : sets_(tmpl::FuncMap{}) {
        dir_.write("page.html", "page:{{template \"part\" .}}");
        dir_.write("shared/part.html", "{{define \"part\"}}part-one{{end}}");
    }

    // The page always comes first and the shared part second, so sets asked for with different
    // pages differ in their file list.
    TemplateSets::Parsed get(const std::string& page = "page.html") {
        return sets_.get(dir_.path(), {page, "shared/part.html"});
    }
    // Failures come back as text starting with "error: ", so one string comparison covers both
    // good pages and errors.
    std::string render(const std::string& page = "page.html") {
        auto parsed = get(page);
        if (!parsed.ok()) return "error: " + parsed.error;
        std::string out;
        auto status = parsed.set->execute(out, tmpl::Value());
        return status.ok() ? out : "error: " + status.error;
    }

    TempDir dir_;
    TemplateSets sets_;
};

TEST_F(TemplateSetsTest, UnchangedFilesReuseTheParsedSet) {
    auto first = get();
    ASSERT_TRUE(first.ok()) << first.error;
    EXPECT_EQ(get().set, first.set);
    EXPECT_EQ(render(), "page:part-one");
}

// "part-one" and "part-two" have the same length, so the file size cannot reveal the edit.
TEST_F(TemplateSetsTest, AnEditOfTheSameSizeTakesEffectAtOnce) {
    EXPECT_EQ(render(), "page:part-one");
    auto before = get().set;
    dir_.write("shared/part.html", "{{define \"part\"}}part-two{{end}}");
    EXPECT_EQ(render(), "page:part-two");
    EXPECT_NE(get().set, before);
}

// Files left alone for two seconds are then checked by their stamps alone; an edit that
// keeps the size and puts the modification time back, or a replacement, is still seen.
TEST_F(TemplateSetsTest, SettledFilesAreCheckedByStampAndEditsStillTakeEffect) {
    // The wait takes the files written by the constructor just past the two-second limit.
    std::this_thread::sleep_for(std::chrono::milliseconds(2100));
    auto settled = get();
    ASSERT_TRUE(settled.ok()) << settled.error;
    EXPECT_EQ(get().set, settled.set);

    const auto part = dir_.path() / "shared/part.html";
    const auto mtime = std::filesystem::last_write_time(part);
    dir_.write("shared/part.html", "{{define \"part\"}}part-two{{end}}");
    // With the old modification time restored and the size unchanged, neither of those two can
    // give the edit away.
    std::filesystem::last_write_time(part, mtime);
    EXPECT_EQ(render(), "page:part-two");

    // "replaced" is again eight characters, so the size stays equal; the rename puts a different
    // file under the same path.
    dir_.write("other.html", "{{define \"part\"}}replaced{{end}}");
    std::filesystem::rename(dir_.path() / "other.html", part);
    EXPECT_EQ(render(), "page:replaced");
}

// A set parsed earlier must not hide the missing file, and the failure must not stick once the
// file is back.
TEST_F(TemplateSetsTest, ARemovedFileFailsAndARestoredOneWorksAgain) {
    EXPECT_EQ(render(), "page:part-one");
    std::filesystem::remove(dir_.path() / "shared/part.html");
    EXPECT_EQ(render(), "error: open shared/part.html: no such file or directory");
    dir_.write("shared/part.html", "{{define \"part\"}}back{{end}}");
    EXPECT_EQ(render(), "page:back");
}

TEST_F(TemplateSetsTest, ParseErrorsAreNotKept) {
    dir_.write("page.html", "page:{{if}}");
    EXPECT_NE(render().find("error: page.html:1:"), std::string::npos);
    dir_.write("page.html", "page:fixed");
    EXPECT_EQ(render(), "page:fixed");
}

// The first round asks for five more pages than are kept; the second asks again for pages that
// cannot all still be held, and each must still render its own text.
TEST_F(TemplateSetsTest, EachPageFileHasItsOwnSetEvenBeyondTheKeptNumber) {
    for (std::size_t i = 0; i < rendering::kCachedTemplateSets + 5; ++i)
        dir_.write("p" + std::to_string(i) + ".html", "p" + std::to_string(i) + "{{template \"part\"}}");
    for (int round = 0; round < 2; ++round)
        for (std::size_t i = 0; i < rendering::kCachedTemplateSets + 5; ++i)
            ASSERT_EQ(render("p" + std::to_string(i) + ".html"), "p" + std::to_string(i) + "part-one") << i;
}

}  // namespace
