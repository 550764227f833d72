/*
 * Carries a request's filters to the database and its rows back. filter_of reads the query, and
 * filter_params turns the result into one list of parameters that the export and the list's pages
 * share, which keeps the two in step. Searching compares folded text with folded text: search_text
 * prepares the stored side, and fill_search_texts adds it to rows that lack it. A failed statement
 * is handed to the caller as its error, while a single row that cannot be read is left out.
 */
#include "enquiries/enquiry_list.hpp"

#include <algorithm>
#include <limits>

#include "enquiries/enquiries_sql.hpp"
#include "public_site/branches.hpp"
#include "search/fold.hpp"

namespace enquiries {

namespace {

// A LIKE pattern that finds `text` anywhere, its own wildcards taken literally (the
// statements name '!' as the escape character).
std::string containing(std::string_view text) {
    // "50%" becomes "%50!%%": the outer signs are wildcards, the escaped one is the visitor's own.
    // Empty text would give "%%", so filter_params does not call this for it.
    std::string pattern = "%";
    for (char c : text) {
        if (c == '!' || c == '%' || c == '_' || c == '[') pattern.push_back('!');
        pattern.push_back(c);
    }
    pattern.push_back('%');
    return pattern;
}

bool is_day(std::string_view text) {
    // The length comes first, so the positions read after it exist.
    if (text.size() != 10 || text[4] != '-' || text[7] != '-') return false;
    for (std::size_t i : {0, 1, 2, 3, 5, 6, 8, 9}) {
        if (text[i] < '0' || text[i] > '9') return false;
    }
    return true;
}

sql::Params filter_params(const EnquiryFilter& f) {
    // A phone number as typed ("081-234-5678") matches the stored digits; so does any text
    // with three digits or more in it ("โทร 081").
    std::string digits;
    for (char c : f.text) {
        if (c >= '0' && c <= '9') digits.push_back(c);
    }
    const std::string folded = search::fold(f.text);
    // The values are bound by position, so their order has to follow the statements. "โทร 081"
    // gives both a text pattern and the phone pattern "%081%"; "08" has too few digits for the
    // second.
    return {f.status,
            f.branch,
            f.from,
            f.to,
            folded.empty() ? std::string() : containing(folded),
            digits.size() >= 3 ? containing(digits) : std::string(),
            f.spam};
}

std::vector<Enquiry> read_all(const sql::Rows& rows) {
    std::vector<Enquiry> list;
    for (const sql::Row& row : rows) {
        // A skipped row is still in the database's counts, so a page can hold fewer rows than they
        // suggest.
        if (auto enquiry = read_enquiry(row)) list.push_back(std::move(*enquiry));
    }
    return list;
}

std::int64_t first_count(const sql::Rows& rows) { return rows.empty() ? 0 : rows[0].integer(0); }

}  // namespace

sql::Result<std::vector<std::string>> branch_choices(sql::Pool& pool) {
    auto branches = public_site::all_branches(pool);
    if (!branches.ok()) return branches.error();
    std::vector<std::string> names;
    for (auto& b : branches.value()) names.push_back(std::move(b.BR_NAME));
    return names;
}

EnquiryFilter filter_of(const http::Request& request) {
    auto value = [&](std::string_view name) { return request.query_value(name).value_or(""); };
    // The values fill the struct in the order its fields are declared; moving a field there means
    // moving it here.
    EnquiryFilter f{value("status"), value("branch"), value("from"), value("to"), value("q"), value("spam")};
    if (!is_day(f.from)) f.from.clear();
    if (!is_day(f.to)) f.to.clear();
    if (f.spam != "Y" && f.spam != "N") f.spam.clear();
    return f;
}

sql::Result<std::vector<Enquiry>> filtered_enquiries(sql::Pool& pool, const EnquiryFilter& filter) {
    auto rows = pool.query(sql_text::kExport, filter_params(filter));
    if (!rows.ok()) return rows.error();
    return read_all(rows.value());
}

sql::Result<ListPage> list_page(sql::Pool& pool, const ListRequest& request) {
    ListPage page;
    auto all = pool.query(sql_text::kCountAll);
    if (!all.ok()) return all.error();
    page.total = first_count(all.value());
    sql::Params params = filter_params(request.filter);
    auto filtered = pool.query(sql_text::kListCount, params);
    if (!filtered.ok()) return filtered.error();
    page.filtered = first_count(filtered.value());

    // An unknown key leaves this at 0, so the first entry of kListOrders is the default order.
    std::size_t order = 0;
    for (std::size_t i = 0; i < std::size(sql_text::kListOrders); ++i) {
        if (request.order == sql_text::kListOrders[i].key) order = i;
    }
    const std::int64_t most = std::numeric_limits<std::int32_t>::max();
    // Added only now, as the count above takes the filters alone. A start of -5 becomes 0, a
    // length of 0 becomes 1 and one of 500 becomes 100.
    params.emplace_back(std::clamp<std::int64_t>(request.start, 0, most));
    params.emplace_back(std::clamp<std::int64_t>(request.length, 1, kMostRowsPerPage));
    // Each order has two neighbouring statements, ascending first: order 2 descending is entry 2 *
    // 2 + 1 = 5.
    auto rows = pool.query(sql_text::kListPages[order * 2 + (request.ascending ? 0 : 1)], params);
    if (!rows.ok()) return rows.error();
    page.rows = read_all(rows.value());
    return page;
}

sql::Result<std::size_t> fill_search_texts(sql::Pool& pool) {
    std::size_t made = 0;
    for (;;) {
        // The same statement runs each round without an offset, because rows given their text in
        // the last round are no longer missing it.
        auto rows = pool.query(sql_text::kSearchMissing);
        if (!rows.ok()) return rows.error();
        std::size_t batch = 0;
        for (const sql::Row& row : rows.value()) {
            auto enquiry = read_enquiry(row);
            if (!enquiry) continue;
            auto set = pool.exec(sql_text::kSearchSet, {search_text(*enquiry), enquiry->EQ_ID});
            if (!set.ok()) return set.error();
            ++batch;
        }
        made += batch;
        // A batch of rows that cannot be read would come back each time.
        if (rows.value().size() < sql_text::kSearchBatch || batch == 0) return made;
    }
}

// A field added here reaches only the texts made from then on, since fill_search_texts passes over
// rows that already have one.
std::string search_text(const Enquiry& e) {
    std::string text;
    for (const std::string* field : {&e.EQ_NAME, &e.EQ_PHONE, &e.EQ_LINE, &e.EQ_MODEL_NAME, &e.PRODUCT_TECHNAME,
                                     &e.EQ_MESSAGE, &e.EQ_NOTE}) {
        // Folding drops every line break, so a search never matches across two fields.
        if (field != &e.EQ_NAME) text.push_back('\n');
        text += search::fold(*field);
    }
    return text;
}

}  // namespace enquiries
