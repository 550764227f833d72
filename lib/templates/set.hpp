// A set of template files parsed together: the one entry point of the template engine.
//
//   tmpl::FuncMap funcs{{"add", tmpl::func([](std::int64_t a, std::int64_t b) { return a + b; })}};
//   tmpl::ParseResult parsed = tmpl::Set::parse_files(site, {"page.html", "templates/navbar.html"}, funcs);
//   if (!parsed.ok()) { /* parsed.error: "navbar.html:12: unexpected {{end}}" */ }
//   std::string page;
//   tmpl::Status s = parsed.set->execute(page, tmpl::to_value(data));
//
// Each file is a template named by its base name (folders dropped); of two files with one
// name the later counts. {{define}}s and {{block}}s are shared by the whole set (a define
// from any file beats a block's default body; of two defines the later file's counts; the
// defines of a file that a later file of the same name replaces stay in the set).
// Executing the set runs the template named by the first file's base name.
//
// Escaping is decided while parsing: the engine follows the HTML from the first file's
// start through every template it can reach, so errors about places without a safe form
// are parse errors. A template called from several contexts is analysed and escaped for
// each of them; one that calls itself must end in the context it starts in.
//
// A parsed set is immutable: several threads may execute it at once, provided the
// caller's functions allow that.
#pragma once

#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "templates/function.hpp"
#include "templates/to_value.hpp"
#include "templates/value.hpp"

namespace tmpl {

struct File {
    std::string name;  // a file name or path; the template is named by its base name
    std::string text;
};

// The outcome of an execution: empty error on success. The error names the file and
// line ("page.html:7: error calling add: argument 2 must be an integer, not text").
struct Status {
    std::string error;
    bool ok() const { return error.empty(); }
};

struct ParseResult;

class Set {
public:
    // Parses the files as one set. The first file is the one executed.
    static ParseResult parse(std::vector<File> files, const FuncMap& funcs = {});

    // Reads each path (relative paths against root) and parses the files as one set.
    // A missing or unreadable file is a parse error that names the path as given.
    static ParseResult parse_files(const std::filesystem::path& root, const std::vector<std::string>& paths,
                                   const FuncMap& funcs = {});

    // Runs the first file's template with data as dot and $, appending the page to out.
    // After an error, what was written before it stays in out.
    Status execute(std::string& out, const Value& data) const;

    Set(Set&&) noexcept;
    Set& operator=(Set&&) noexcept;
    ~Set();

private:
    struct Impl;
    explicit Set(std::unique_ptr<Impl> impl);
    std::unique_ptr<Impl> impl_;
};

struct ParseResult {
    std::optional<Set> set;
    std::string error;  // "file:line: what", or the file that could not be read
    bool ok() const { return set.has_value(); }
};

struct LoadResult {
    std::vector<File> files;
    std::string error;
    bool ok() const { return error.empty(); }
};

// Reads the files (relative paths against root), in order, each at most
// limits::kFileBytes long. The error names the path as given.
LoadResult load_files(const std::filesystem::path& root, const std::vector<std::string>& paths);

// The name a file's template gets: its path without folders ("/" or "\").
std::string_view base_name(std::string_view path);

}  // namespace tmpl
