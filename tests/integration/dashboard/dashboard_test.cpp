// The back office's start page: catalogue counts by state, and the open promotions and
// news the home page can show; a count that cannot be read is unknown, not a failed page,
// unless none can.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "dashboard/dashboard.hpp"
#include "integration/public_site/page_data_fixture.hpp"
#include "integration/public_site/page_data_view.hpp"
#include "public_site/catalogue_pages.hpp"

namespace {

using namespace page_data_view;
using Lines = std::vector<std::string>;

catalogue::MotorcycleFuel model(const char* pd_status, const char* fml_status, const char* picture, const char* type) {
    catalogue::MotorcycleFuel m;
    m.PdStatus = pd_status;
    m.FmlStatus = fml_status;
    m.PdImg = picture;
    m.PtNo = type;
    return m;
}

TEST(DashboardCounts, EachModelCountsByItsState) {
    const std::vector<catalogue::MotorcycleFuel> models = {
        model("O", "O", "pd_a.png", "A"),   // shown, complete
        model("O", "C", "pd_b.png", "A"),   // family hidden
        model("C", "O", "", "S"),           // model hidden, no picture
        model("", "O", "  ", ""),           // no settings row: hidden, blank picture and type
        model("O", "O", "pd_c.png", "   "), // shown, type only blanks
    };
    dashboard::CatalogueCount c = dashboard::count_catalogue(models);
    EXPECT_TRUE(c.Known);
    EXPECT_EQ(c.Total, 5);
    EXPECT_EQ(c.Shown, 2);
    EXPECT_EQ(c.Hidden, 3);
    EXPECT_EQ(c.NoPicture, 2);
    EXPECT_EQ(c.NoType, 2);
    EXPECT_EQ(dashboard::count_catalogue({}).Total, 0);
}

class DashboardTest : public PageDataTest {
protected:

    // std::stoll throws on text that is not a number, so a malformed count fails the test rather
    // than passing as 0.
    static std::int64_t number(const tmpl::Value& record, const char* name) { return std::stoll(field(record, name)); }
};

TEST_F(DashboardTest, CountsMatchWhatThePublicPagesShowAndLeadToTheirPages) {
    db_.run("INSERT INTO CONFIG.NEWPXR_PROMOTION_NEWS (PN_NAME, PN_STATUS, PN_STATUSCLOSE) VALUES "
            "('promotion open', 'P', 'O'), ('promotion open 2', 'P', 'O'), ('promotion closed', 'P', 'C'), "
            "('news open', 'PN', 'O'), ('news pinned', 'S', 'P'), ('news closed', 'ON', 'C'), ('other', 'X', 'O')");
    db_.run("INSERT INTO CONFIG.NEWPXR_ENQUIRY (EQ_NAME, EQ_STATUS) VALUES "
            "('new', 'N'), ('new too', 'N'), ('contacted', 'C'), ('won', 'W'), ('lost', 'L')");
    auto data = provide(dashboard::dashboard_page);
    ASSERT_TRUE(data.has_value());
    EXPECT_EQ(keys(*data),
              (Lines{"NewFuel", "UsedFuel", "NewEv", "UsedEv", "OpenPromotions", "OpenNews", "NewEnquiries"}));
    EXPECT_EQ(tmpl::text_of(at(*data, "OpenPromotions")), "2");
    EXPECT_EQ(tmpl::text_of(at(*data, "OpenNews")), "2");
    EXPECT_EQ(tmpl::text_of(at(*data, "NewEnquiries")), "2") << "only the enquiries nobody has followed up";

    // "Shown" is what the public page lists: the models of its family groups.
    auto page_data = provide(public_site::new_fuel_catalogue);
    ASSERT_TRUE(page_data.has_value());
    std::int64_t listed = 0;
    for (const char* key : {"GroupFamily", "GroupAutomatic", "GroupSport", "GroupSemiSport", "GroupMiniSport", "GroupOthers"}) {
        for (const std::string& n : column(at(*page_data, key), "TotalCount")) listed += std::stoll(n);
    }
    const tmpl::Value& new_fuel = at(*data, "NewFuel");
    EXPECT_EQ(field(new_fuel, "Known"), "true");
    EXPECT_EQ(field(new_fuel, "Page"), "/backend_setting/main_motorcycle_fuel.html");
    EXPECT_EQ(number(new_fuel, "Shown"), listed);
    EXPECT_EQ(number(new_fuel, "Shown") + number(new_fuel, "Hidden"), number(new_fuel, "Total"));
    EXPECT_GT(number(new_fuel, "Hidden"), 0);
    EXPECT_GT(number(new_fuel, "NoPicture"), 0);
    EXPECT_EQ(field(at(*data, "UsedEv"), "Page"), "/backend_setting/main_used_motorcycle_ev.html");
}

TEST_F(DashboardTest, ACountThatCannotBeReadIsUnknownAndWithoutAnyThePageIsUnavailable) {
    db_.run("DROP TABLE TARVODB.PRODUCT_FAMILY");
    db_.run("DROP TABLE CONFIG.NEWPXR_ENQUIRY");  // a database not yet upgraded
    auto data = provide(dashboard::dashboard_page);
    ASSERT_TRUE(data.has_value());
    EXPECT_EQ(tmpl::text_of(at(*data, "NewEnquiries")), "-1");
    EXPECT_EQ(tmpl::text_of(at(*data, "OpenPromotions")), "0");
    EXPECT_EQ(tmpl::text_of(at(*data, "OpenNews")), "0");
    EXPECT_EQ(field(at(*data, "NewFuel"), "Known"), "false");

    // Nothing at all can be read: a page of unknowns would say nothing.
    db_.run("DROP TABLE CONFIG.NEWPXR_PROMOTION_NEWS");
    EXPECT_TRUE(shown(dashboard::dashboard_page).unavailable());
}

}  // namespace
