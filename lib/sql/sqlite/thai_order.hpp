// Thai dictionary order for SQLite, as a SQL Server engine with the collation Thai_CI_AS
// sorts names, so the embedded database lists Thai names as production does: "เลย" sorts
// under "ล", not after every consonant as its bytes would.
//
// The rules, in the order they decide (the order measured on the T-SQL test engine):
// 1. the letters: a leading vowel (เ แ โ ใ ไ) is read after the consonant it stands
//    before; blanks and punctuation are passed over; ๆ and ฯ come first, then digits
//    (Thai digits as their Arabic ones), Thai letters, Latin letters without case, other
//    scripts;
// 2. the tone marks and signs above the letters (์ ็ ่ ้ ๊ ๋ ํ);
// 3. letter case, lower first, and ๅ after า;
// 4. the bytes, trailing blanks aside.
// Names that tie in the first two levels are equal to the server, which may list them
// in any order; the last two levels only make the order here fixed.
#pragma once

#include <string_view>

namespace sql::sqlite {

// Negative, zero or positive, like strcmp.
int compare_thai(std::string_view a, std::string_view b);

// The collation's name in SQLite texts: ORDER BY PR_NAME COLLATE THAI.
inline constexpr const char* kThaiCollation = "THAI";

}  // namespace sql::sqlite
