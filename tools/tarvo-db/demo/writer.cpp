// The demo's output: rows through prepared inserts in one transaction, pictures drawn in
// parallel and written one by one.
#include "writer.hpp"

#include "pictures/png.hpp"
#include "pictures/variants.hpp"
#include "pictures/webp.hpp"
#include "sql/pool.hpp"
#include "sqlserver_columns.hpp"
#include "threads/cores.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <atomic>
#include <exception>
#include <fstream>
#include <map>
#include <set>
#include <mutex>
#include <stdexcept>
#include <thread>

namespace demo {

namespace {

// "TARVODB.PROV" as SQL Server names it: "TARVODB.dbo.PROV".
std::string sqlserver_name(const std::string& table) {
    // The split is at the first dot, so a table name needs one: without it `find` gives npos and
    // `substr(dot)` throws std::out_of_range.
    const std::size_t dot = table.find('.');
    return table.substr(0, dot) + ".dbo" + table.substr(dot);
}

// The SQL Server type of each of the table's columns, as schema/sqlserver declares them.
sql::Result<sql::ParamTypes> column_types(const Table& table) {
    const std::size_t dot = table.name.find('.');
    const std::string database = table.name.substr(0, dot), name = table.name.substr(dot + 1);
    sql::ParamTypes types;
    for (const std::string& column : table.columns) {
        const sqlserver_columns::Column* found = nullptr;
        for (const auto& c : sqlserver_columns::kAll) {
            if (database == c.database && name == c.table && column == c.column) found = &c;
        }
        // An unknown column stops the insert here, while the statement is still being built, and
        // the message names both table and column.
        if (!found) return sql::Error{fmt::format("{}.{} is not in schema/sqlserver", table.name, column), ""};
        // Types are pushed in the order of `table.columns`, so the first one belongs to @p1, the
        // second to @p2 and so on.
        types.push_back({column, found->type});
    }
    return types;
}

// Builds one insert with a text for each database; both share the column list and the markers.
// Three columns give "@p1, @p2, @p3", so the values of each row must stand in the order of
// `table.columns`.
sql::Result<sql::Statement> insert_statement(const Table& table) {
    std::string markers;
    for (std::size_t i = 1; i <= table.columns.size(); ++i) markers += fmt::format("{}@p{}", i > 1 ? ", " : "", i);
    auto types = column_types(table);
    if (!types.ok()) return types.error();
    const std::string columns = fmt::format("{}", fmt::join(table.columns, ", "));
    return sql::Statement{fmt::format("demo.insert.{}", table.name),
                          fmt::format("INSERT INTO {} ({}) VALUES ({})", sqlserver_name(table.name), columns, markers),
                          fmt::format("INSERT INTO {} ({}) VALUES ({})", table.name, columns, markers),
                          std::move(types.value())};
}

// Rows already in the table: refused, or removed when replacing.
sql::Result<void> make_room(sql::Transaction& tx, const Table& table, bool replace) {
    const sql::Statement count{"demo.count", "SELECT COUNT(*) FROM " + sqlserver_name(table.name),
                               "SELECT COUNT(*) FROM " + table.name};
    auto rows = tx.query(count);
    if (!rows.ok()) return sql::Error{fmt::format("{}: {}", table.name, rows.error().message), ""};
    if (rows.value().empty() || rows.value()[0].integer(0) == 0) return {};
    if (!replace) {
        return sql::Error{fmt::format("{} already holds rows; use --force to replace the demo tables' rows", table.name),
                          ""};
    }
    // Runs in the caller's transaction, so the removal is committed only together with the new
    // rows.
    const sql::Statement remove{"demo.remove", "DELETE FROM " + sqlserver_name(table.name), "DELETE FROM " + table.name};
    if (auto done = tx.exec(remove); !done.ok()) return sql::Error{fmt::format("{}: {}", table.name, done.error().message), ""};
    return {};
}

constexpr unsigned kMaxDrawingThreads = 8;

std::string encode(const demo_pictures::Image& image, const std::filesystem::path& file) {
    return file.extension() == ".webp" ? demo_pictures::encode_webp_lossless(image) : demo_pictures::encode_png(image);
}

}  // namespace

// Tables are handled in the order of the deque, each one checked or emptied just before it is
// filled. Every error returns before the commit at the end.
sql::Result<void> write_tables(sql::Pool& pool, const std::deque<Table>& tables, bool replace) {
    auto tx = pool.begin();
    if (!tx.ok()) return tx.error();
    for (const Table& table : tables) {
        if (auto room = make_room(tx.value(), table, replace); !room.ok()) return room.error();
        auto insert = insert_statement(table);
        if (!insert.ok()) return insert.error();
        // Prepared once per table and then executed for each row.
        auto prepared = tx.value().prepare(insert.value());
        if (!prepared.ok()) return sql::Error{fmt::format("{}: {}", table.name, prepared.error().message), ""};
        for (const sql::Params& row : table.rows) {
            auto done = prepared.value().exec(row);
            if (!done.ok()) return sql::Error{fmt::format("{}: {}", table.name, done.error().message), ""};
        }
    }
    return tx.value().commit();
}

// Works in three stages: give each distinct design a slot, draw and encode the slots in parallel,
// then write the files in the order they were requested.
sql::Result<PictureReport> write_pictures(const std::filesystem::path& site, const std::vector<PictureOrder>& orders) {
    PictureReport report;
    // The designs to draw: one per distinct key, for the files that will be written.
    std::map<std::string, std::size_t> slot_of_key;
    std::vector<const PictureOrder*> to_draw;  // one order per slot, for its design and format
    // SIZE_MAX marks an order that gets no file because the existing one is kept.
    std::vector<std::size_t> slot_of_order(orders.size(), SIZE_MAX);
    for (std::size_t i = 0; i < orders.size(); ++i) {
        const PictureOrder& order = orders[i];
        std::error_code ec;
        // With the error code overload a failed check does not throw but counts as missing, so the
        // picture is then drawn and written.
        if (order.only_if_missing && std::filesystem::exists(site / order.relative, ec)) {
            ++report.kept;
            continue;
        }
        // The extension is part of the key because the same design has different bytes as PNG and
        // as WebP.
        std::string key = demo_pictures::design_key(order.design) + "|" + order.relative.extension().string();
        // `emplace` leaves an existing key alone and returns its slot. Keys A, B, A give slots 0,
        // 1, 0 and two entries in `to_draw`.
        auto [it, fresh] = slot_of_key.emplace(key, to_draw.size());
        if (fresh) to_draw.push_back(&order);
        slot_of_order[i] = it->second;
    }

    // Sized before the threads start, so each worker fills its own elements without a lock and
    // nothing is reallocated meanwhile.
    std::vector<std::string> encoded(to_draw.size());
    // The WebP variants the pages offer, made as an upload would make them.
    std::vector<pictures::Derived> variants(to_draw.size());
    std::atomic<std::size_t> next{0};
    std::mutex failure_mutex;
    std::string failure;
    auto worker = [&] {
        // The atomic increment hands each slot to exactly one worker; a worker stops at its first
        // index past the end.
        for (std::size_t k; (k = next++) < to_draw.size();) {
            try {
                encoded[k] = encode(demo_pictures::draw(to_draw[k]->design), to_draw[k]->relative);
                variants[k] = pictures::derive(encoded[k]);
                if (!variants[k].ok()) throw std::runtime_error(variants[k].error);
            } catch (const std::exception& e) {
                // An exception leaving a thread's function would end the program, so it is kept as
                // text. The other slots are still drawn, and the last failure recorded is the one
                // reported.
                std::lock_guard lock(failure_mutex);
                failure = fmt::format("cannot draw {}: {}", to_draw[k]->relative.string(), e.what());
            }
        }
    };
    const unsigned drawing_threads = std::min(threads::usable_cores(), kMaxDrawingThreads);
    std::vector<std::jthread> pool;
    // Counts from 1 because the calling thread draws too: with 4 usable cores, 3 threads are
    // started.
    for (unsigned t = 1; t < drawing_threads; ++t) pool.emplace_back(worker);
    worker();
    pool.clear();  // joins
    // Read without the lock, which is fine only after the join. No file has been written yet, so a
    // drawing failure leaves the site folder as it was.
    if (!failure.empty()) return sql::Error{failure, ""};
    report.drawn = to_draw.size();

    // A file ordered twice (a logo two brands share) is written once.
    std::set<std::filesystem::path> written;
    for (std::size_t i = 0; i < orders.size(); ++i) {
        // Kept orders are tested first and so never enter `written`. For a repeated path the first
        // order decides the content.
        if (slot_of_order[i] == SIZE_MAX || !written.insert(orders[i].relative).second) continue;
        const std::filesystem::path file = site / orders[i].relative;
        std::error_code ec;
        std::filesystem::create_directories(file.parent_path(), ec);
        std::ofstream out(file, std::ios::binary | std::ios::trunc);
        const std::string& bytes = encoded[slot_of_order[i]];
        out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
        // Closing flushes the buffer, so the check below also catches a failed last write, as well
        // as a folder that could not be created.
        out.close();
        if (!out) return sql::Error{fmt::format("cannot write {}", file.string()), ""};
        // An empty string means success. An error here or above leaves the files of earlier orders
        // in place.
        if (std::string failed = pictures::write_variants(file, variants[slot_of_order[i]]); !failed.empty()) {
            return sql::Error{failed, ""};
        }
        ++report.written;
    }
    return report;
}

}  // namespace demo
