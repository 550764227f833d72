// The demo data set in memory: rows for each table, the pictures to draw, the demo login.
// It is built completely before anything is written, so building it can be tested alone.
#pragma once

#include "pictures/designs.hpp"
#include "sql/value.hpp"

#include <cstdint>
#include <deque>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

namespace demo {

// Rows of one table, all with the same columns.
struct Table {
    std::string name;  // as the embedded database names it: "TARVODB.PROV"
    std::vector<std::string> columns;
    std::vector<sql::Params> rows;
};

// One picture file to write below the site folder.
struct PictureOrder {
    std::filesystem::path relative;  // "images/pd_HON_002_CLICK_....png"
    demo_pictures::Design design;
    // A file that a deployment may already have (brand logos, the review picture) is
    // written only when missing; the demo's own files are written every time.
    bool only_if_missing = false;
};

struct Login {
    std::string user;
    std::string password;
};

struct DataSet {
    std::deque<Table> tables;  // a deque: table() hands out references that must stay valid
    std::vector<PictureOrder> pictures;
    Login login;

    // The table of that name, made with these columns on first use.
    Table& table(std::string_view name, std::vector<std::string> columns);
    // Rows of a table so far (0 when it has none).
    std::size_t count(std::string_view name) const;
};

// A small deterministic random source (splitmix64), so the same scale gives the same data
// on every machine and standard library.
class Random {
public:
    explicit Random(std::uint64_t seed) : state_(seed) {}
    std::uint64_t next();
    // 0 .. n-1
    int below(int n) { return static_cast<int>(next() % static_cast<std::uint64_t>(n)); }
    // lo .. hi, both included
    int between(int lo, int hi) { return lo + below(hi - lo + 1); }
    // true with the given probability
    bool chance(double p) { return static_cast<double>(next() >> 11) * 0x1.0p-53 < p; }

private:
    std::uint64_t state_;
};

// A calendar day and a clock time, in the forms the database stores.
struct Moment {
    int year, month, day, hour, minute, second;
    std::string date() const;  // "2025-01-05"
    std::string time() const;  // "14:05:09"
    // Seconds since 1970 when read as UTC; for names that carry a time stamp.
    std::int64_t epoch_seconds() const;
};

// `days` days and `minutes` minutes before the given moment.
Moment before(const Moment& from, int days, int minutes = 0);

}  // namespace demo
