// Prints, as one JSON document, what the benchmark's reference implementations of the
// public pages (bench/reference/flask, bench/reference/express) need of the system:
//
//   reference_data --site SITE
//   {"statements": {"navbar.brands": "SELECT ...", ...},
//    "pictures": {"images/a.png": {"width": 800, "height": 600, "variants": [["a.png.480w.webp", 480]]}, ...}}
//
// The statements are the SQLite texts the site runs for its home page, full catalogue page
// and branch API, taken from the registry, so the references run the site's statements
// word for word whatever they become. The pictures are what the site's "picture" template
// function answers for every picture below SITE/images, read with the same index.
#include <cstdio>
#include <filesystem>
#include <iostream>
#include <string>
#include <string_view>
#include <system_error>

#include <nlohmann/json.hpp>

#include "pictures/picture_index.hpp"
#include "pictures/variants.hpp"
#include "public_site/branches_sql.hpp"
#include "catalogue/catalogue_sql.hpp"
#include "public_site/home_page_sql.hpp"
#include "rendering/navbar_sql.hpp"
#include "sql/statement.hpp"

namespace {

// The statements of the three pages (the instalment settings are read by every catalogue
// view; their statement lives in core/dealer_settings.cpp, linked into this program).
constexpr std::string_view kStatements[] = {
    "navbar.brands",          "navbar.ev_brands",          "home.latest_news",
    "home.latest_video_reviews", "home.latest_promotions", "catalogue.fuel_models_new",
    "catalogue.fuel_brands",  "catalogue.product_types",   "dealer_settings.read",
    "branches.of_province",
};

nlohmann::json statements() {
    nlohmann::json out = nlohmann::json::object();
    for (const sql::Statement& s : sql::registered_statements()) {
        for (std::string_view name : kStatements) {
            if (s.name == name) out[s.name] = s.sqlite;
        }
    }
    for (std::string_view name : kStatements) {
        if (!out.contains(std::string(name))) throw std::runtime_error("no statement " + std::string(name));
    }
    return out;
}

nlohmann::json pictures_below(const std::filesystem::path& site) {
    pictures::PictureIndex index(site);
    nlohmann::json out = nlohmann::json::object();
    std::error_code ec;
    for (auto it = std::filesystem::recursive_directory_iterator(site / "images", ec);
         it != std::filesystem::recursive_directory_iterator(); it.increment(ec)) {
        if (ec) break;
        if (!it->is_regular_file() || pictures::is_variant_name(it->path().filename().string())) continue;
        const std::string relative = std::filesystem::relative(it->path(), site).generic_string();
        const pictures::Shown shown = index.find(relative);
        nlohmann::json variants = nlohmann::json::array();
        for (int width : shown.variants) {
            variants.push_back({pictures::variant_name(it->path().filename().string(), width), width});
        }
        out[relative] = {{"width", shown.width}, {"height", shown.height}, {"variants", std::move(variants)}};
    }
    if (ec) throw std::runtime_error("cannot read " + (site / "images").string() + ": " + ec.message());
    return out;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 3 || std::string_view(argv[1]) != "--site") {
        std::fprintf(stderr, "usage: reference_data --site SITE\n");
        return 2;
    }
    try {
        nlohmann::json out = {{"statements", statements()}, {"pictures", pictures_below(argv[2])}};
        std::cout << out.dump() << "\n";
    } catch (const std::exception& e) {
        std::fprintf(stderr, "reference_data: %s\n", e.what());
        return 1;
    }
    return 0;
}
