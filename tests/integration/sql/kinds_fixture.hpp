// A small table with one column of each reading kind, filled with the awkward values:
// Thai text, trailing blanks, NULLs, large integers, fractions, dates and clock times.
#pragma once

#include "support/sql_fixture.hpp"

namespace sql_test {

inline constexpr const char* kKindsTable = R"(
CREATE TABLE CONFIG.KINDS (
    ID     INTEGER CHECK (typeof(ID) IN ('integer', 'null')),
    NAME   NVARCHAR(100) COLLATE RTRIM CHECK (length(NAME) <= 100),
    PRICE  REAL,
    DAY    DATE,
    CLOCK  TIME
);
INSERT INTO CONFIG.KINDS VALUES
    (1, 'ฮอนด้า เวฟ 110i', 45900.5, '2024-01-05', '14:05:09'),
    (2, 'HON  ', 0, '1999-12-31', '00:00:00'),
    (3, NULL, NULL, NULL, NULL),
    (4000000000, 'ไฟฟ้า', -12.25, '2024-02-29', '23:59:59');
)";

inline void fill_kinds(const sql::testing::Databases& db) { db.run(kKindsTable); }

}  // namespace sql_test
