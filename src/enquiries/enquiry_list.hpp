// The enquiries as staff find them: the filters of the back-office list, applied by the
// database (the same for the list's pages and the export, so an export holds what the
// list shows), one page of them in a chosen order, and the folded text the search looks in.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "web/app.hpp"
#include "enquiries/enquiry.hpp"
#include "http/request.hpp"
#include "sql/error.hpp"

namespace enquiries {

// The branches a visitor may choose, by name (the form's choices and what it accepts).
sql::Result<std::vector<std::string>> branch_choices(sql::Pool& pool);

struct EnquiryFilter {
    std::string status;  // a state's code; empty: any
    std::string branch;  // a branch's name; empty: any
    std::string from;    // "YYYY-MM-DD", received on or after; empty: no bound
    std::string to;      // "YYYY-MM-DD", received on or before
    std::string text;    // in the name, phone, LINE ID, model, message or note; empty: any
    std::string spam;    // "Y": the flagged only, "N": the others, empty: both
};

// The filters of a request's query: status, branch, from, to, q and spam. A day that is
// not "YYYY-MM-DD" and a spam choice other than Y or N are no filter.
EnquiryFilter filter_of(const http::Request& request);

// Every enquiry the filter selects, newest first (the export).
sql::Result<std::vector<Enquiry>> filtered_enquiries(sql::Pool& pool, const EnquiryFilter& filter);

// The longest page the list asks for.
inline constexpr std::int64_t kMostRowsPerPage = 100;

struct ListRequest {
    EnquiryFilter filter;
    std::string order = "date";  // a key of sql_text::kListOrders; another: "date"
    bool ascending = false;
    std::int64_t start = 0;   // rows skipped
    std::int64_t length = 25;  // 1 to kMostRowsPerPage
};

struct ListPage {
    std::int64_t total = 0;     // every enquiry
    std::int64_t filtered = 0;  // those the filter selects
    std::vector<Enquiry> rows;  // the page of them
};
sql::Result<ListPage> list_page(sql::Pool& pool, const ListRequest& request);

// Makes the search text of the enquiries that have none (stored by an earlier version, or
// by one still running beside this one), a batch at a time; how many it made.
sql::Result<std::size_t> fill_search_texts(sql::Pool& pool);

// The folded text of an enquiry's searched fields (search::fold of each, one a line), as
// stored in EQ_SEARCH: the search compares the folded words typed with it.
std::string search_text(const Enquiry& enquiry);

}  // namespace enquiries
