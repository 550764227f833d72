// Page data of the catalogue fixture's database from a page's data function, as the
// renderer gets it for an address: "/page?query", or below a page with its rest.
#pragma once

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <string_view>

#include "catalogue_fixture.hpp"
#include "http/request.hpp"
#include "rendering/page.hpp"
#include "support/sql_fixture.hpp"
#include "web/app.hpp"

class PageDataTest : public ::testing::Test {
protected:
    PageDataTest() {
        db_.run(catalogue_fixture::kRows);
        app_.site = db_.folder();
        app_.db = db_.pool();
    }

    // The page's data for a GET with this query (and, below a page, this rest of the path);
    // nothing when it cannot be read now.
    std::optional<rendering::PageData> provide(const rendering::PageProvider& page, std::string_view query = {},
                                               std::string_view rest = {}) {
        const rendering::PageResult result = shown(page, query, rest);
        if (result.unavailable()) return std::nullopt;
        EXPECT_TRUE(result.found());
        return result.data();
    }

    rendering::PageResult shown(const rendering::PageProvider& page, std::string_view query = {},
                                std::string_view rest = {}) {
        http::Request request;
        request.method = "GET";
        request.query = std::string(query);
        return page(rendering::PageCall{app_, request, rest});
    }

    sql::testing::Databases db_;
    web::App app_;
};
