/*
 * Loads the enquiries and decides which of them a filter lets through. The filtering is done in
 * memory on the whole list, so matches() needs no database and can be applied row by row.
 */
#include "enquiries/enquiry_list.hpp"

#include "enquiries/enquiries_sql.hpp"
#include "public_site/branches.hpp"
#include "search/fold.hpp"

namespace enquiries {

sql::Result<std::vector<Enquiry>> allEnquiries(sql::Pool& pool) {
    auto rows = pool.query(enquiries_sql::kList);
    if (!rows.ok()) return rows.error();
    std::vector<Enquiry> list;
    for (const sql::Row& row : rows.value()) {
        // A row that cannot be read is skipped, so one bad row does not cost staff the whole list.
        if (auto enquiry = readEnquiry(row)) list.push_back(std::move(*enquiry));
    }
    return list;
}

sql::Result<std::vector<std::string>> branchChoices(sql::Pool& pool) {
    auto branches = public_site::allBranches(pool);
    if (!branches.ok()) return branches.error();
    std::vector<std::string> names;
    for (auto& b : branches.value()) names.push_back(std::move(b.BR_NAME));
    return names;
}

bool matches(const Enquiry& e, const EnquiryFilter& f) {
    if (!f.status.empty() && e.EQ_STATUS != f.status) return false;
    if (!f.branch.empty() && e.EQ_BRANCH != f.branch) return false;
    // Comparing as text works because "YYYY-MM-DD" sorts in date order; both bounds are inclusive.
    if (!f.from.empty() && e.EQ_DATE < f.from) return false;
    if (!f.to.empty() && e.EQ_DATE > f.to) return false;
    if (f.text.empty()) return true;
    // A phone number as typed ("081-234-5678") matches the stored digits.
    std::string digits;
    for (char c : f.text) {
        if (c >= '0' && c <= '9') digits.push_back(c);
    }
    // At least three digits are needed: "iPhone 15" gives only "15", which would hit many phone
    // numbers, and an empty string would be found in all of them.
    if (digits.size() >= 3 && e.EQ_PHONE.find(digits) != std::string::npos) return true;
    const std::string wanted = search::fold(f.text);
    for (const std::string* field : {&e.EQ_NAME, &e.EQ_PHONE, &e.EQ_LINE, &e.EQ_MODEL_NAME, &e.PRODUCT_TECHNAME,
                                     &e.EQ_MESSAGE, &e.EQ_NOTE}) {
        if (search::fold(*field).find(wanted) != std::string::npos) return true;
    }
    return false;
}

}  // namespace enquiries
