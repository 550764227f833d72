// Page data of the catalogue fixture's database through registered page-data providers, as
// the page dispatcher gets it. A test class derives with the registration of its area.
#pragma once

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <string_view>

#include "catalogue_fixture.hpp"
#include "web/app.hpp"
#include "http/request.hpp"
#include "rendering/providers.hpp"
#include "support/sql_fixture.hpp"

class CatalogueProvidersTest : public ::testing::Test {
protected:
    explicit CatalogueProvidersTest(void (*add_page_providers)(rendering::Providers&)) {
        db_.run(catalogue_fixture::kRows);
        app_.site = db_.folder();
        app_.db = db_.pool();
        add_page_providers(providers_);
    }

    // The page's data for the address "/<page>?<query>"; nothing when it cannot be read now.
    std::optional<rendering::PageData> provide(std::string_view page, std::string_view query = {}) {
        if (const rendering::Provider* provider = providers_.find(page)) return readable((*provider)(app_, page));
        if (const rendering::RequestProvider* provider = providers_.find_for_request(page)) {
            http::Request request;
            request.method = "GET";
            request.path = "/" + std::string(page);
            request.query = std::string(query);
            return readable((*provider)(app_, request));
        }
        ADD_FAILURE() << "no provider for " << page;
        return std::nullopt;
    }

    static std::optional<rendering::PageData> readable(rendering::PageResult result) {
        if (result.unavailable()) return std::nullopt;
        return std::move(result.data());
    }

    sql::testing::Databases db_;
    web::App app_;
    rendering::Providers providers_;
};
