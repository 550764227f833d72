// The enquiries as staff find them: all of them from the database, and the filters of the
// back-office list (the same for the list page and the export, so an export holds what
// the list shows).
#pragma once

#include <string>
#include <vector>

#include "core/app.hpp"
#include "enquiries/enquiry.hpp"
#include "sql/error.hpp"

namespace enquiries {

sql::Result<std::vector<Enquiry>> allEnquiries(sql::Pool& pool);

// The branches a visitor may choose, by name (the form's choices and what it accepts).
sql::Result<std::vector<std::string>> branchChoices(sql::Pool& pool);

struct EnquiryFilter {
    std::string status;  // a state's code; empty: any
    std::string branch;  // a branch's name; empty: any
    std::string from;    // "YYYY-MM-DD", received on or after; empty: no bound
    std::string to;      // "YYYY-MM-DD", received on or before
    std::string text;    // in the name, phone, LINE ID, model or message; empty: any
};
bool matches(const Enquiry& enquiry, const EnquiryFilter& filter);

}  // namespace enquiries
