// CSV rows as spreadsheets read them: quoting, line breaks inside a cell, and the guard
// that keeps a cell from running as a formula.
#include "text/csv.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

TEST(CsvRow, QuotesWhatNeedsItAndGuardsFormulas) {
    struct Case {
        std::vector<std::string> cells;
        std::string row;
    } cases[] = {
        {{"a", "ข", "3"}, "a,ข,3\r\n"},
        {{"", ""}, ",\r\n"},
        {{}, "\r\n"},
        {{"a,b"}, "\"a,b\"\r\n"},
        {{"say \"hi\""}, "\"say \"\"hi\"\"\"\r\n"},
        {{"line 1\r\nline 2", "x"}, "\"line 1\r\nline 2\",x\r\n"},
        {{"only\nLF"}, "\"only\nLF\"\r\n"},
        {{"=HYPERLINK(\"http://x\")"}, "\"'=HYPERLINK(\"\"http://x\"\")\"\r\n"},
        {{"+66812345678"}, "\"'+66812345678\"\r\n"},
        {{"-1+2"}, "\"'-1+2\"\r\n"},
        {{"@SUM(A1)"}, "\"'@SUM(A1)\"\r\n"},
        {{"\t=1+2"}, "\"'\t=1+2\"\r\n"},
        {{"\r=1+2"}, "\"'\r=1+2\"\r\n"},
        {{"\tplain"}, "\"'\tplain\"\r\n"},  // a leading tab or CR is never kept bare
        {{"a=b", "1-2", "x@y"}, "a=b,1-2,x@y\r\n"},  // only the first character counts
        {{"081-234-5678"}, "081-234-5678\r\n"},
    };
    for (const auto& c : cases) {
        std::string out = "head\r\n";
        text::append_csv_row(out, c.cells);
        EXPECT_EQ(out, "head\r\n" + c.row) << (c.cells.empty() ? "(no cells)" : c.cells.front());
    }
}

}  // namespace
