// The integration-test site of the catalogue administration: the site's route table on a
// fresh site, and the bulk visibility actions again with a probe (kProbed…) in the chain the
// route table gives them; helpers that post forms, JSON and uploads with a valid session,
// and the settings rows as short texts ("NF110|HON|002|∅|O|∅", NULL shown as ∅).
#pragma once

#include <gtest/gtest.h>

#include <cstddef>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "rendering/providers.hpp"
#include "site_fixture.hpp"

namespace catalogue_admin_testing {

using testing_support::HeaderList;
using testing_support::MultipartBuilder;
using testing_support::Reply;

// Where the bulk visibility endpoints with a test probe are reachable.
inline constexpr std::string_view kProbedFamilies = "/test/probed/bulk_update_family_status";
inline constexpr std::string_view kProbedModels = "/test/probed/bulk_update_model_status";

// A trigger text that makes the upsert fail for one key value, with a quote in its error
// text so the replies must escape it.
inline constexpr std::string_view kQuotedError = "boom \"quoted\"";

class CatalogueSite : public ::testing::Test {
protected:
    CatalogueSite();

    testing_support::TestSite site_;
    rendering::Providers providers_;
    // Runs before each entry's statement on the probed routes.
    std::function<void(std::size_t)> probe_;

    // Requests with a valid session unless headers say otherwise; the server starts with
    // the first request, so a test may change the App before it.
    Reply post_form(std::string_view path, const HeaderList& fields);
    Reply post_form(std::string_view path, const HeaderList& fields, const HeaderList& headers);
    Reply post_json(std::string_view path, std::string_view body);
    Reply post_json(std::string_view path, std::string_view body, const HeaderList& headers);
    Reply post_multipart(std::string_view path, const MultipartBuilder& form);
    Reply post_multipart(std::string_view path, const MultipartBuilder& form, const HeaderList& headers);
    Reply post(std::string_view path, std::string_view content_type, std::string_view body,
               const HeaderList& headers);
    Reply request(std::string_view method, std::string_view path, const HeaderList& headers);

    // NEWPXR_PRODUCTDATAUPDATE as PRODUCT_TECHNAME|BRAND_NO|SERIE_NO|PT_NO|PD_STATUS|PD_IMG.
    std::vector<std::string> models();
    // NEWPXR_PRODUCTDATAUPDATE_FML as BRAND_NO|FML_NO|SERIE_NO|FML_STATUS.
    std::vector<std::string> families();
    // Runs fixture SQL (rows already there before the request) without counting its writes.
    void given(std::string_view sql);
    // How many rows the settings tables received (inserts and updates) since the test began.
    std::vector<std::string> writes();

    // Makes the upsert on the model table fail when the column holds value.
    void fail_models_when(std::string_view column, std::string_view value);
    void fail_families_when(std::string_view column, std::string_view value);
    // Gives the App a pool whose database cannot be reached.
    void unreachable_database();
    // Drops a table and gives the App a new pool, whose connections learn of the drop when
    // they prepare (a connection opened before it would notice only when executing).
    void drop_table(std::string_view table);

    std::filesystem::path images() const { return site_.site() / "images"; }

private:
    testing_support::Client client();
    std::vector<std::string> rows(std::string_view select);

    bool started_ = false;
    std::shared_ptr<sql::Pool> reader_;
};

}  // namespace catalogue_admin_testing
