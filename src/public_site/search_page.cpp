// The search page's data: the models of the four catalogue pages, indexed once and kept
// until the catalogue changes, and the hits of the visitor's query.
#include "public_site/search_page.hpp"

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <exception>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "catalogue/changes.hpp"
#include "instalments/routes.hpp"
#include "log/log.hpp"
#include "public_site/catalogue_pages.hpp"
#include "search/index.hpp"
#include "templates/to_value.hpp"
#include "text/text.hpp"
#include "threads/signal_free_thread.hpp"
#include "text/utf8.hpp"

namespace public_site {

namespace {

constexpr std::size_t kMostResults = 48;
constexpr std::size_t kLongestQuery = 200;  // bytes; what is longer is cut (at a character)
constexpr auto kIndexLifetime = std::chrono::minutes(1);
constexpr const char* kMakerThreadName = "tarvo-search";

// The models of every catalogue page, each listed model once per page, with its page's
// address, and their index.
struct Snapshot {
    std::vector<catalogue::MotorcycleFuel> models;
    search::Index index;
    std::uint64_t generation;
    std::chrono::steady_clock::time_point made;
};

std::shared_ptr<const Snapshot> make_snapshot(sql::Pool& db, std::uint64_t generation) {
    std::vector<catalogue::MotorcycleFuel> models;
    std::vector<search::Document> documents;
    for (const CataloguePage& page : catalogue_pages()) {
        auto catalogue = page.fetch(db);
        if (!catalogue.ok()) {
            logging::out("Error fetching {} for the search: {}", page.page, catalogue.error());
            return nullptr;
        }
        for (catalogue::MotorcycleFuel& m : listed_models(page, catalogue.value().Motorcycles)) {
            documents.push_back({m.ModelName, m.BrandNo, m.BrandName, m.ModelFName, m.PtName});
            models.push_back(std::move(m));
        }
    }
    auto snapshot = std::make_shared<Snapshot>(
        Snapshot{std::move(models), search::Index(std::move(documents)), generation, std::chrono::steady_clock::now()});
    return snapshot;
}

// The current snapshot and the making of the next. A search that finds the snapshot stale
// (the catalogue changed, or it grew old) asks for the next one and answers from the one
// it has: the next is made on a thread of its own, one at a time, and takes the old one's
// place when it is ready, so no visitor waits for it and a burst of searches costs one
// index. Only searches that find no snapshot at all (the first ones, or after failures)
// wait for the one being made.
class SearchIndex {
public:
    explicit SearchIndex(IndexProbes probes) : probes_(std::move(probes)) {}
    ~SearchIndex() {
        {
            std::lock_guard lock(mutex_);
            stopping_ = true;
        }
        wanted_or_stopping_.notify_all();
        if (maker_.joinable()) maker_.join();
    }
    SearchIndex(const SearchIndex&) = delete;
    SearchIndex& operator=(const SearchIndex&) = delete;

    // Null when no snapshot could be made.
    std::shared_ptr<const Snapshot> get(const web::App& app) {
        std::unique_lock lock(mutex_);
        if (current_ && !stale(*current_)) return current_;
        ask_for_next(app);
        if (current_) return current_;
        const std::uint64_t attempt = attempts_;
        attempt_ended_.wait(lock, [&] { return attempts_ != attempt; });
        return current_;
    }

private:
    static bool stale(const Snapshot& s) {
        return s.generation != catalogue::changes() ||
               std::chrono::steady_clock::now() - s.made > kIndexLifetime;
    }

    // Under the lock. Asked while one is being made, the next waits for that one: made
    // from the catalogue as it was before the latest change, it is stale in turn and the
    // next search asks again.
    void ask_for_next(const web::App& app) {
        if (wanted_ || making_) return;
        wanted_ = true;
        db_ = app.db;  // kept by the maker, so a late index never outlives its pool
        if (probes_.asked) probes_.asked();
        if (!maker_.joinable()) maker_ = threads::start_signal_free(kMakerThreadName, [this] { make(); });
        wanted_or_stopping_.notify_all();
    }

    void make() {
        std::unique_lock lock(mutex_);
        while (true) {
            wanted_or_stopping_.wait(lock, [this] { return wanted_ || stopping_; });
            if (stopping_) return;
            wanted_ = false;
            making_ = true;
            const std::shared_ptr<sql::Pool> db = db_;
            lock.unlock();
            // The generation before the catalogue is read: a change while it is read leaves
            // this snapshot stale.
            const std::uint64_t generation = catalogue::changes();
            std::shared_ptr<const Snapshot> fresh;
            try {
                if (probes_.making) probes_.making();
                fresh = make_snapshot(*db, generation);
            } catch (const std::exception& e) {  // no request's edge to answer it here
                logging::out("Error making the search index: {}", e.what());
            }
            lock.lock();
            if (fresh) current_ = std::move(fresh);
            making_ = false;
            ++attempts_;
            attempt_ended_.notify_all();
        }
    }

    const IndexProbes probes_;
    std::mutex mutex_;
    std::condition_variable wanted_or_stopping_;
    std::condition_variable attempt_ended_;
    std::shared_ptr<const Snapshot> current_;
    std::shared_ptr<sql::Pool> db_;
    bool wanted_ = false;
    bool making_ = false;
    bool stopping_ = false;
    std::uint64_t attempts_ = 0;  // snapshots made or failed
    std::thread maker_;           // started by the first search
};

}  // namespace

rendering::PageProvider search_page(IndexProbes probes) {
    return [index = std::make_shared<SearchIndex>(std::move(probes))](const rendering::PageCall& call)
               -> rendering::PageResult {
        // Bytes that are no UTF-8 text are never echoed into the page: each shows as U+FFFD.
        const std::string query(text::utf8_prefix(
            text::valid_utf8(text::trim_space(call.request.query_value("q").value_or(""))), kLongestQuery));
        std::vector<catalogue::MotorcycleFuel> results;
        std::size_t total = 0;
        if (!query.empty()) {
            std::shared_ptr<const Snapshot> snapshot = index->get(call.app);
            // No catalogue read yet to search in.
            if (!snapshot) return rendering::PageResult::cannot_read();
            const std::vector<search::Hit> hits = snapshot->index.find(query, snapshot->models.size());
            total = hits.size();
            const auto plan = hits.empty() ? std::nullopt : instalments::current_plan(call.app);
            for (std::size_t i = 0; i < hits.size() && i < kMostResults; ++i) {
                results.push_back(snapshot->models[hits[i].document]);
                results.back().Monthly = instalments::lowest_monthly(results.back().Price, plan);
            }
        }
        return rendering::PageData{
            {"Query", tmpl::to_value(query)},
            {"Results", tmpl::to_value(results)},
            {"Total", tmpl::to_value(static_cast<std::int64_t>(total))},
        };
    };
}

}  // namespace public_site
