#include "search/index.hpp"

#include <algorithm>
#include <functional>
#include <utility>

#include "search/brand_names.hpp"
#include "search/fold.hpp"
#include "search/query_words.hpp"

namespace search {
namespace {

constexpr char kFieldBreak = '\n';  // folding drops it, so no folded word contains it

// Looks for one folded word in many texts. A word that starts with an ASCII byte is looked
// for with the library's find, which scans for the first byte with memchr. Every Thai
// letter starts with the same byte, so such a scan would stop at every letter: a Thai word
// is looked for with Boyer-Moore-Horspool, which skips ahead on the word's last byte. The
// word must outlive the finder.
class SubstringFinder {
public:
    explicit SubstringFinder(std::string_view word)
        : word_(word), ascii_start_(!word.empty() && static_cast<unsigned char>(word.front()) < 0x80),
          searcher_(word.begin(), word.end()) {}

    bool in(std::string_view text) const {
        if (text.size() < word_.size()) return false;
        if (ascii_start_) return text.find(word_) != std::string_view::npos;
        return searcher_(text.begin(), text.end()).first != text.end();
    }

private:
    std::string_view word_;
    bool ascii_start_;
    std::boyer_moore_horspool_searcher<std::string_view::const_iterator> searcher_;
};

}  // namespace

Index::Index(std::vector<Document> documents) : documents_(std::move(documents)) {
    spans_.reserve(documents_.size());
    for (const Document& d : documents_) {
        Span s{};
        s.begin = text_.size();
        text_ += fold(d.name);
        s.name_end = text_.size();
        text_ += kFieldBreak;
        text_ += fold(d.family);
        for (std::string_view alias : brand_aliases(d.brand_code, d.brand_name)) {
            text_ += kFieldBreak;
            text_ += fold(alias);
        }
        s.heads_end = text_.size();
        text_ += kFieldBreak;
        text_ += fold(d.type);
        s.end = text_.size();
        text_ += kFieldBreak;  // between documents
        spans_.push_back(s);
    }
}

std::vector<Hit> Index::find(std::string_view query, std::size_t limit) const {
    const std::vector<std::string> words = query_words(query);
    if (words.empty() || limit == 0) return {};

    // The words are the query's folded pieces, so they joined are the whole query folded.
    std::string whole;
    for (const std::string& w : words) whole += w;
    const std::string whole_as_head = kFieldBreak + whole;

    std::vector<SubstringFinder> word_finders;
    word_finders.reserve(words.size());
    for (const std::string& w : words) word_finders.emplace_back(w);
    const SubstringFinder whole_finder(whole);
    const SubstringFinder head_finder(whole_as_head);

    auto rank_of = [&](const Span& s) {
        const std::string_view n = name(s);
        if (n == whole) return 0;
        if (n.starts_with(whole)) return 1;
        if (whole_finder.in(n)) return 2;
        if (head_finder.in(heads(s))) return 3;
        return 4;
    };

    std::vector<Hit> hits;
    for (std::size_t i = 0; i < spans_.size(); ++i) {
        const std::string_view text = haystack(spans_[i]);
        const bool all_words = std::all_of(word_finders.begin(), word_finders.end(),
                                           [&](const SubstringFinder& f) { return f.in(text); });
        if (all_words) hits.push_back({i, rank_of(spans_[i])});
    }
    std::stable_sort(hits.begin(), hits.end(), [](const Hit& a, const Hit& b) { return a.rank < b.rank; });
    if (hits.size() > limit) hits.resize(limit);
    return hits;
}

}  // namespace search
