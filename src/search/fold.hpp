// The form in which the catalogue search compares texts: what visitors type and what the
// catalogue stores are both folded, so case, spacing, punctuation, Thai tone marks and
// Thai digits do not decide whether a model is found.
#pragma once

#include <string>
#include <string_view>

namespace search {

// Folds a UTF-8 text for comparison:
//   - ASCII letters to lower case; other letters unchanged;
//   - white space (including no-break spaces), zero-width spaces and the punctuation that
//     people type or leave out freely (- _ . , / ( ) ' " + &) are dropped;
//   - the Thai marks written above or below a letter that visitors leave out are dropped:
//     maitaikhu, the four tone marks, thanthakhat, nikhahit and yamakkan (U+0E47–U+0E4E);
//     Thai vowels stay, since they change the word;
//   - Thai digits become ASCII digits;
//   - bytes that are not well-formed UTF-8 are left out.
// So fold("ฮอนด้า") == fold("ฮอนดา") and fold("Wave 110i") == fold("WAVE110I") == "wave110i".
std::string fold(std::string_view utf8);

}  // namespace search
