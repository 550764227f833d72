/*
 * Checks a watch that reports changes in folders through a generation number. Each test names a
 * file to watch_folder_of, takes a first refresh() as its baseline, changes something on disk and
 * compares the next refresh() with it. The number must grow for a change directly in the watched
 * folder and stay put for changes elsewhere or deeper down. All work happens in temporary folders
 * made for the test.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <functional>

#include "http/folder_watch.hpp"
#include "temp_dir.hpp"

namespace fs = std::filesystem;
using testing_support::TempDir;

namespace {

// A folder "watched/" with a file in it, and a folder beside it that nobody watches.
struct Folders {
    // Must stay the first member: members are initialised in the order of their declaration, and
    // the two paths below call dir.write().
    TempDir dir;
    fs::path file = dir.write("watched/page.html", "one");
    fs::path other = dir.write("elsewhere/page.html", "one");
};

TEST(FolderWatch, EveryKindOfChangeInAWatchedFolderMovesTheGeneration) {
    const std::vector<std::pair<const char*, std::function<void(Folders&)>>> changes = {
        {"rewritten", [](Folders& f) { f.dir.write("watched/page.html", "two"); }},
        {"replaced by a rename", [](Folders& f) {
             // The new file is written inside the watched folder and then renamed over the old
             // one, so two changes fall between two refreshes. The test asks only that the number
             // grows, not by how much.
             f.dir.write("watched/new.html", "two");
             fs::rename(f.dir.path() / "watched/new.html", f.file);
         }},
        {"removed", [](Folders& f) { fs::remove(f.file); }},
        {"created beside", [](Folders& f) { f.dir.write("watched/added.html", "x"); }},
        {"its time set back", [](Folders& f) { fs::last_write_time(f.file, fs::last_write_time(f.file) - std::chrono::hours(1)); }},
        {"its permissions changed", [](Folders& f) { ::chmod(f.file.c_str(), 0600); }},
        {"the folder renamed", [](Folders& f) { fs::rename(f.dir.path() / "watched", f.dir.path() / "gone"); }},
    };
    for (const auto& [what, change] : changes) {
        // New folders and a new watch for each case, so that no change carries over into the next
        // one, above all the renaming of the folder itself.
        Folders folders;
        http::FolderWatch watch;
        watch.watch_folder_of(folders.file.native());
        const auto before = watch.refresh();
        // A second refresh without a change must give the same number. Otherwise the growth
        // asserted below would prove nothing.
        EXPECT_EQ(watch.refresh(), before) << what << ": nothing changed yet";
        change(folders);
        const auto after = watch.refresh();
        EXPECT_GT(after, before) << what;
        EXPECT_EQ(watch.generation(), after) << what;
        EXPECT_EQ(watch.refresh(), after) << what << ": a change counts once";
    }
}

TEST(FolderWatch, ChangesOutsideTheWatchedFoldersLeaveTheGeneration) {
    Folders folders;
    http::FolderWatch watch;
    watch.watch_folder_of(folders.file.native());
    const auto before = watch.refresh();
    folders.dir.write("elsewhere/page.html", "two");
    folders.dir.write("watched/sub/deeper.html", "x");  // the creation of "sub" is a change of "watched"
    const auto after_sub = watch.refresh();
    EXPECT_GT(after_sub, before);
    folders.dir.write("watched/sub/deeper.html", "y");  // below it is not watched
    folders.dir.write("elsewhere/page.html", "three");
    EXPECT_EQ(watch.refresh(), after_sub);
}

// A file whose folder does not exist yet is watched through the nearest folder that does.
TEST(FolderWatch, AFolderThatDoesNotExistYetShowsWhenItIsCreated) {
    TempDir dir;
    http::FolderWatch watch;
    // Neither "later" nor "deeper" exists at this point, so the temporary folder itself is the
    // nearest one there is. The creation of "later" in it is what the second refresh sees.
    watch.watch_folder_of((dir.path() / "later/deeper/file.css").native());
    const auto before = watch.refresh();
    dir.write("later/deeper/file.css", "x");
    EXPECT_GT(watch.refresh(), before);
}

}  // namespace
