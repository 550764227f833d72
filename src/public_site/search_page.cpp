// The search page's data: the models of the four catalogue pages, indexed once and kept
// until the catalogue changes, and the hits of the visitor's query.
#include "public_site/search_page.hpp"

#include "instalments/routes.hpp"

#include <atomic>
#include <chrono>
#include <memory>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

#include "log/log.hpp"
#include "public_site/catalogue_pages.hpp"
#include "search/index.hpp"
#include "templates/to_value.hpp"
#include "text/text.hpp"

namespace public_site {

namespace {

constexpr std::size_t kMostResults = 48;
constexpr std::size_t kLongestQuery = 200;  // bytes; what is longer is cut (at a character)
constexpr auto kIndexLifetime = std::chrono::minutes(1);

std::atomic<std::uint64_t> catalogue_generation{0};

// The models of every catalogue page, each listed model once per page, with its page's
// address, and their index.
struct Snapshot {
    std::vector<MotorcycleFuel> models;
    search::Index index;
    std::uint64_t generation;
    std::chrono::steady_clock::time_point made;
};

std::shared_ptr<const Snapshot> make_snapshot(const core::App& app, std::uint64_t generation) {
    std::vector<MotorcycleFuel> models;
    std::vector<search::Document> documents;
    for (const CataloguePage& page : cataloguePages()) {
        auto catalogue = page.fetch(*app.db);
        if (!catalogue.ok()) {
            logging::out("Error fetching {} for the search: {}", page.page, catalogue.error());
            return nullptr;
        }
        for (MotorcycleFuel& m : listedModels(page, catalogue.value().Motorcycles)) {
            documents.push_back({m.ModelName, m.BrandNo, m.BrandName, m.ModelFName, m.PtName});
            models.push_back(std::move(m));
        }
    }
    auto snapshot = std::make_shared<Snapshot>(
        Snapshot{std::move(models), search::Index(std::move(documents)), generation, std::chrono::steady_clock::now()});
    return snapshot;
}

// The current snapshot, made again when the catalogue changed or it grew old. Searches
// share a snapshot; the one that finds it stale makes the next while the others wait.
class SearchIndex {
public:
    std::shared_ptr<const Snapshot> get(const core::App& app) {
        std::lock_guard lock(mutex_);
        const std::uint64_t generation = catalogue_generation.load();
        if (!current_ || current_->generation != generation ||
            std::chrono::steady_clock::now() - current_->made > kIndexLifetime) {
            if (auto fresh = make_snapshot(app, generation)) current_ = std::move(fresh);
        }
        return current_;
    }

private:
    std::mutex mutex_;
    std::shared_ptr<const Snapshot> current_;
};

}  // namespace

void catalogueChanged() { ++catalogue_generation; }

void add_search_page(rendering::Providers& providers) {
    // The page's address is "/search"; its page file is no address of its own.
    providers.show_only_at("search.html", "/search");
    providers.add_for_request(
        "search", [index = std::make_shared<SearchIndex>()](const core::App& app, const http::Request& request)
                      -> rendering::PageResult {
            const std::string query(text::utf8_prefix(text::trim_space(request.query_value("q").value_or("")), kLongestQuery));
            std::vector<MotorcycleFuel> results;
            std::size_t total = 0;
            if (!query.empty()) {
                std::shared_ptr<const Snapshot> snapshot = index->get(app);
                // No catalogue read yet to search in.
                if (!snapshot) return rendering::PageResult::cannot_read();
                const std::vector<search::Hit> hits = snapshot->index.find(query, snapshot->models.size());
                total = hits.size();
                const auto plan = hits.empty() ? std::nullopt : instalments::currentPlan(app);
                for (std::size_t i = 0; i < hits.size() && i < kMostResults; ++i) {
                    results.push_back(snapshot->models[hits[i].document]);
                    results.back().Monthly = instalments::lowestMonthly(results.back().Price, plan);
                }
            }
            return rendering::PageData{
                {"Query", tmpl::to_value(query)},
                {"Results", tmpl::to_value(results)},
                {"Total", tmpl::to_value(static_cast<std::int64_t>(total))},
            };
        });
}

}  // namespace public_site
