// The search page's data from the real catalogue query: what a query finds, the results'
// addresses, the words it needs, and an index that follows a change of the catalogue.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "page_data_view.hpp"
#include "providers_fixture.hpp"
#include "public_site/routes.hpp"
#include "public_site/search_page.hpp"

namespace {

using namespace page_data_view;
using Lines = std::vector<std::string>;

class SearchPageTest : public CatalogueProvidersTest {
protected:
    SearchPageTest() : CatalogueProvidersTest(public_site::add_page_providers) {}
    rendering::PageData search(const std::string& raw_query) {
        const rendering::RequestProvider* provider = providers_.find_for_request("search");
        EXPECT_NE(provider, nullptr);
        http::Request request;
        request.query = raw_query;
        auto result = (*provider)(app_, request);
        EXPECT_FALSE(result.unavailable);
        return result.data;
    }
};

TEST_F(SearchPageTest, FindsListedModelsByEveryWordWithTheirPagesBestFirst) {
    rendering::PageData data = search("q=%20street%20%20HONDA%20");
    EXPECT_EQ(keys(data), (Lines{"Query", "Results", "Total"}));
    EXPECT_EQ(tmpl::text_of(at(data, "Query")), "street  HONDA");
    // STREET is a family of HONDA (CB300, CB150) and of YAMAHA (YM-STREET: another brand);
    // matches of one rank keep the catalogue's order.
    EXPECT_EQ(column(at(data, "Results"), "ProductTechName"), (Lines{"CB150", "CB300"}));
    EXPECT_EQ(column(at(data, "Results"), "ModelPage"),
              (Lines{"/product_motorcycle/HON/CB150", "/product_motorcycle/HON/CB300"}));
    EXPECT_EQ(tmpl::text_of(at(data, "Total")), "2");

    // A name that begins with the query comes before names that only hold it, across pages:
    // the used Wave is a model of its own page.
    EXPECT_EQ(column(at(search("q=wave%20110"), "Results"), "ProductTechName"),
              (Lines{"WAVE110", "WAVE110-U"}));
    // The Thai brand name in the catalogue is found by its Latin name.
    EXPECT_EQ(column(at(search("q=gpx"), "Results"), "ProductTechName"), Lines{"DEMON150"});
}

TEST_F(SearchPageTest, HiddenModelsAndEmptyQueriesFindNothing) {
    for (const char* query : {"q=scoopy", "q=pcx", "q=", "q=%20%20", "other=cb300", ""}) {
        rendering::PageData data = search(query);
        EXPECT_EQ(at(data, "Results").size(), 0u) << query;
        EXPECT_EQ(tmpl::text_of(at(data, "Total")), "0") << query;
    }
}

TEST_F(SearchPageTest, TheIndexFollowsAChangeOfTheCatalogue) {
    EXPECT_EQ(column(at(search("q=cb150"), "Results"), "ProductTechName"), Lines{"CB150"});
    db_.run("UPDATE CONFIG.NEWPXR_PRODUCTDATAUPDATE SET PD_STATUS = 'C' WHERE PRODUCT_TECHNAME = 'CB150'");
    // Until it is told, the index keeps what it read (for a minute at most).
    EXPECT_EQ(at(search("q=cb150"), "Results").size(), 1u);
    public_site::catalogueChanged();
    EXPECT_EQ(at(search("q=cb150"), "Results").size(), 0u);
}

}  // namespace
