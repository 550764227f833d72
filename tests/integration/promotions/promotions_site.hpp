// A test site with every promotion and news endpoint registered and a fixed clock, with
// helpers to post forms and JSON and to look at rows and picture files.
#pragma once

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <set>
#include <string>
#include <vector>

#include "pictures/variants.hpp"
#include "promotions/routes.hpp"
#include "routes.hpp"
#include "site_fixture.hpp"

namespace promotions_testing {

using testing_support::HeaderList;
using testing_support::MultipartBuilder;
using testing_support::Reply;

// The fixed clock: 19 digits of nanoseconds, 10 of seconds.
inline constexpr std::int64_t kNowNanos = 1717000000123456789;
inline const std::string kNanosText = "1717000000123456789";
inline const std::string kSecondsText = "1717000000";

using Table = std::vector<std::vector<std::string>>;

class EndpointSite {
public:
    EndpointSite() {
        site.set_clock(std::chrono::system_clock::time_point(
            std::chrono::duration_cast<std::chrono::system_clock::duration>(std::chrono::nanoseconds(kNowNanos))));
        site::add_routes(site.router(), site.app(), site.files(), providers);
        site.start();
    }

    Reply post_form(const std::string& path, const MultipartBuilder& form) const {
        return site.client().post(path, form.content_type(), form.body(), site.logged_in());
    }
    Reply post_json(const std::string& path, const std::string& body) const {
        return site.client().post(path, "application/json", body, site.logged_in());
    }

    // Every cell of the query's rows as text; NULL as "<NULL>".
    Table rows(const std::string& sqlite) const {
        auto result = site.app().db->query(sqlite, sqlite);
        EXPECT_TRUE(result.ok()) << (result.ok() ? "" : result.error().message);
        Table out;
        if (!result.ok()) return out;
        for (const sql::Row& row : result.value()) {
            std::vector<std::string> cells;
            for (std::size_t i = 0; i < row.size(); ++i) cells.push_back(row.is_null(i) ? "<NULL>" : row.text(i));
            out.push_back(std::move(cells));
        }
        return out;
    }

    // The first cell of the first row; "<no row>" when there is none.
    std::string cell(const std::string& sqlite) const {
        Table r = rows(sqlite);
        return r.empty() || r[0].empty() ? "<no row>" : r[0][0];
    }

    // The regular files below a folder of the site, relative to that folder.
    std::set<std::string> files_in(const std::string& folder) const {
        std::set<std::string> names;
        std::filesystem::path root = site.site() / folder;
        if (!std::filesystem::exists(root)) return names;
        for (const auto& entry : std::filesystem::recursive_directory_iterator(root)) {
            // WebP variants made beside the pictures are not counted.
            if (entry.is_regular_file() && !pictures::is_variant_name(entry.path().filename().string())) {
                names.insert(std::filesystem::relative(entry.path(), root).string());
            }
        }
        return names;
    }

    std::string file_content(const std::string& relative) const {
        std::ifstream in(site.site() / relative, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), {});
    }

    rendering::Providers providers;
    mutable testing_support::TestSite site;
};

// The outcome object as the JSON writer writes it.
inline std::string outcome_body(bool success, const std::string& message) {
    return "{\"message\":\"" + message + "\",\"success\":" + (success ? "true" : "false") + "}\n";
}

}  // namespace promotions_testing
