// The catalogue search: an index of the models built once from the catalogue, then asked
// many times for the models matching what a visitor typed, in Thai or Latin letters.
//
// A model matches when every word of the query is found, folded (search/fold.hpp), inside
// its name, its family, its product type or one of its brand's names in either script
// (search/brand_names.hpp). Matches come best first: the whole query folded into one text
// is compared with the folded model name, and the rank is
//   0  the name is that text,
//   1  the name starts with it,
//   2  the name contains it,
//   3  the family or one of the brand's names starts with it (or is it),
//   4  any other match, word by word.
// Models of the same rank keep the order they were given in.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace search {

// One model as the catalogue shows it.
struct Document {
    std::string name;        // model name, e.g. "Wave 110i 2026 สีแดง"
    std::string brand_code;  // "HON"
    std::string brand_name;  // as stored: "HONDA" or "ฮอนด้า"
    std::string family;      // family name, e.g. "WAVE"
    std::string type;        // product type name, e.g. "ออโตเมติก"; may be empty
};

struct Hit {
    std::size_t document;  // position in the list the index was built from
    int rank;              // 0 best, see above
    friend bool operator==(const Hit&, const Hit&) = default;
};

class Index {
public:
    explicit Index(std::vector<Document> documents);

    // The documents matching every word of the query, best first, at most limit of them.
    // A query without words (empty, blanks, punctuation only) finds nothing.
    std::vector<Hit> find(std::string_view query, std::size_t limit) const;

    std::size_t size() const { return documents_.size(); }
    const Document& document(std::size_t i) const { return documents_.at(i); }

private:
    // Where a document's folded texts lie in text_: the folded name, then "\n" and the
    // family and each brand name after a "\n" (the heads, for rank 3), then "\n" and the
    // type. "\n" never survives folding, so no word is found across two fields.
    struct Span {
        std::size_t begin;
        std::size_t name_end;
        std::size_t heads_end;
        std::size_t end;
    };

    std::string_view haystack(const Span& s) const { return slice(s.begin, s.end); }
    std::string_view name(const Span& s) const { return slice(s.begin, s.name_end); }
    std::string_view heads(const Span& s) const { return slice(s.name_end, s.heads_end); }
    std::string_view slice(std::size_t begin, std::size_t end) const {
        return std::string_view(text_).substr(begin, end - begin);
    }

    std::vector<Document> documents_;
    std::string text_;  // every document's folded texts, one after the other
    std::vector<Span> spans_;
};

}  // namespace search
