/*
 * Turns files and folder listings into ready-made answers, with header fields, body and compressed
 * forms prepared ahead, and keeps them in a map bounded by body bytes. lookup() takes a path and a
 * fresh stat result and returns an entry only if the file is unchanged; load() reads or checks the
 * file, prepares its entry and passes it to insert(). Entries are handed out as shared pointers to
 * const, so one that is evicted lives on while an answer still uses it. The map, the order list
 * and the byte count change together under mutex_.
 */
#include "http/file_cache.hpp"

#include <dirent.h>
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <mutex>
#include <vector>

#include <fmt/format.h>

#include "http/compression.hpp"
#include "http/file_stamp.hpp"
#include "http/fingerprint.hpp"
#include "http/http_date.hpp"
#include "http/limits.hpp"
#include "http/static_files.hpp"
#include "http/url.hpp"

namespace http {
namespace {

// Device and inode catch a file replaced by renaming another over it, even with the same size and
// time; size and the nanosecond time catch one rewritten in place.
bool same_file(const CachedFile& e, const struct stat& st) {
    return e.dev == st.st_dev && e.ino == st.st_ino && e.size == static_cast<std::uint64_t>(st.st_size) &&
           e.mtime.tv_sec == st.st_mtim.tv_sec && e.mtime.tv_nsec == st.st_mtim.tv_nsec;
}

std::shared_ptr<CachedFile> describe(const struct stat& st) {
    auto e = std::make_shared<CachedFile>();
    e->dev = st.st_dev;
    e->ino = st.st_ino;
    e->size = static_cast<std::uint64_t>(st.st_size);
    e->mtime = st.st_mtim;
    std::uint64_t ns = static_cast<std::uint64_t>(st.st_mtim.tv_sec) * 1000000000ull +
                       static_cast<std::uint64_t>(st.st_mtim.tv_nsec);
    // The tag is the modification time in nanoseconds and the size, both in hex and inside quotes:
    // 16 bytes changed one second after the epoch give "3b9aca00-10".
    e->etag = fmt::format("\"{:x}-{:x}\"", ns, e->size);
    e->last_modified = format_http_date(st.st_mtim.tv_sec);
    return e;
}

// A type for content whose name tells nothing: text when it looks like UTF-8 text.
std::string_view sniff_type(std::string_view head) {
    // Looks at the first 512 bytes only. A control character other than tab, newline, carriage
    // return or form feed means binary; bytes from 0x80 up pass without a UTF-8 check, and empty
    // content counts as text. The unsigned char keeps those high bytes from comparing as negative.
    for (unsigned char c : head.substr(0, 512))
        if (c == 0 || (c < 0x20 && c != '\t' && c != '\n' && c != '\r' && c != '\f')) return "application/octet-stream";
    return "text/plain; charset=utf-8";
}

std::string_view cache_control(Lifetime lifetime) {
    return lifetime == kImmutable ? "Cache-Control: public, max-age=31536000, immutable\r\n" : "Cache-Control: no-cache\r\n";
}

// Fills in what every answer for this entry sends, once, so a request formats nothing.
void prepare_answer(CachedFile& e, std::string_view file_name, bool is_listing) {
    if (is_listing) {
        e.content_type = "text/html; charset=utf-8";
    } else {
        std::string_view type = content_type_for(file_name);
        // Content that was not loaded cannot be sniffed, so a large file with an unknown name is
        // sent as plain bytes.
        if (type.empty()) type = e.content ? sniff_type(*e.content) : "application/octet-stream";
        e.content_type = type;
    }
    std::string validators = "Last-Modified: " + e.last_modified + "\r\n";
    if (!is_listing) {
        validators += "ETag: " + e.etag + "\r\n";
        validators += "Accept-Ranges: bytes\r\n";
        if (e.content) e.fingerprint = fingerprint(*e.content);
    } else {
        // describe() made a tag from the folder's own stat values; a listing goes out without one,
        // and without Accept-Ranges.
        e.etag.clear();
    }
    for (Lifetime lifetime : {kRevalidate, kImmutable}) {
        // The validator fields stand alone without a Content-Type; the file fields are the same
        // text with the type added. Both are stored per lifetime, which serves as the index.
        e.validator_fields[lifetime] = validators + std::string(cache_control(lifetime));
        e.file_fields[lifetime] = e.validator_fields[lifetime] + "Content-Type: " + e.content_type + "\r\n";
    }
    e.whole.content = e.content;
    // The body comes either from memory or from this path, so the path is set only when no content
    // is held.
    if (!e.content) e.whole.path = std::string(file_name);
    e.whole.offset = 0;
    // size must already match the content when this runs; load() and listing() correct it before
    // they call prepare_answer().
    e.whole.length = e.size;
}

// The content of `file` + suffix when that file exists and is not older than `st`'s.
std::shared_ptr<const std::string> precompressed(const std::string& file, std::string_view suffix,
                                                 const struct stat& st) {
    const std::string sibling = file + std::string(suffix);
    struct stat sst{};
    if (::stat(sibling.c_str(), &sst) != 0 || !S_ISREG(sst.st_mode) || sst.st_size <= 0) return nullptr;
    // Nanoseconds decide when the seconds are equal. A sibling with exactly the file's time is
    // accepted.
    if (sst.st_mtim.tv_sec < st.st_mtim.tv_sec ||
        (sst.st_mtim.tv_sec == st.st_mtim.tv_sec && sst.st_mtim.tv_nsec < st.st_mtim.tv_nsec)) {
        return nullptr;
    }
    int fd = ::open(sibling.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return nullptr;
    auto content = std::make_shared<std::string>(static_cast<std::size_t>(sst.st_size), '\0');
    std::size_t got = 0;
    // pread may return less than asked for, so the loop goes on from got; an interrupted call is
    // repeated, and an error or early end of file leaves the loop.
    while (got < content->size()) {
        ssize_t n = ::pread(fd, content->data() + got, content->size() - got, static_cast<off_t>(got));
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;
        got += static_cast<std::size_t>(n);
    }
    ::close(fd);
    // A sibling that shrank after the stat is not used, and encode() then compresses the content
    // itself.
    if (got != content->size()) return nullptr;
    return content;
}

// Makes the compressed forms of a text file held in memory. Every answer for such a file
// depends on Accept-Encoding, the plain one too.
void encode(CachedFile& e, const std::string& file, const struct stat& st) {
    // Must run after prepare_answer(), whose content type, tag and header fields it reads and
    // extends.
    if (!e.content || e.content->size() < limits::kCompressMinBytes || !compressible(e.content_type)) return;
    const std::string vary = "Vary: Accept-Encoding\r\n";
    for (Lifetime lifetime : {kRevalidate, kImmutable}) {
        e.validator_fields[lifetime] += vary;
        e.file_fields[lifetime] += vary;
    }
    for (Coding coding : {Coding::br, Coding::gzip}) {
        const std::string_view name = coding_name(coding);
        auto content = precompressed(file, coding == Coding::br ? ".br" : ".gz", st);
        if (!content) {
            auto packed = compress(*e.content, coding,
                                   coding == Coding::br ? limits::kStaticBrotliQuality : limits::kStaticGzipLevel);
            // Leaves this coding's form unset, when compressing failed or saved nothing; the other
            // coding is still tried.
            if (!packed) continue;
            content = std::make_shared<const std::string>(std::move(*packed));
        }
        auto encoded = std::make_shared<EncodedFile>();
        // Each coding needs a tag of its own, because its bytes differ from the plain ones. The
        // closing quote is dropped and put back after the suffix: "3b9aca00-10" becomes
        // "3b9aca00-10-br".
        encoded->etag = e.etag.substr(0, e.etag.size() - 1) + "-" + std::string(name) + "\"";
        for (Lifetime lifetime : {kRevalidate, kImmutable}) {
            encoded->validator_fields[lifetime] = "Last-Modified: " + e.last_modified + "\r\nETag: " + encoded->etag +
                                                  "\r\n" + std::string(cache_control(lifetime)) + vary;
            encoded->file_fields[lifetime] = encoded->validator_fields[lifetime] + "Content-Type: " + e.content_type +
                                             "\r\nContent-Encoding: " + std::string(name) + "\r\n";
        }
        encoded->whole.content = content;
        encoded->whole.length = content->size();
        (coding == Coding::br ? e.br : e.gzip) = std::move(encoded);
    }
}

// Counts the bodies held in memory and not the header strings or the key. A file too large to be
// held costs 0.
std::uint64_t cost_of(const CachedFile& e) {
    std::uint64_t cost = e.content ? e.content->size() : 0;
    if (e.br) cost += e.br->whole.length;
    if (e.gzip) cost += e.gzip->whole.length;
    return cost;
}

std::string html_escape(std::string_view s) {
    std::string out;
    for (char c : s) {
        switch (c) {
            case '&': out += "&amp;"; break;
            case '<': out += "&lt;"; break;
            case '>': out += "&gt;"; break;
            case '"': out += "&#34;"; break;
            case '\'': out += "&#39;"; break;
            default: out.push_back(c);
        }
    }
    return out;
}

}  // namespace

// Readers share the lock. A null result stands for both an unknown path and a file that changed
// since it was stored.
std::shared_ptr<const CachedFile> FileCache::lookup(std::string_view file, const struct stat& st) const {
    std::shared_lock lock(mutex_);
    auto it = entries_.find(file);
    if (it == entries_.end() || !same_file(*it->second, st)) return nullptr;
    return it->second;
}

std::shared_ptr<const CachedFile> FileCache::load(const std::string& file, const struct stat& st) {
    auto entry = describe(st);
    if (entry->size <= limits::kCachedFileBytes) {
        int fd = ::open(file.c_str(), O_RDONLY | O_CLOEXEC);
        if (fd < 0) return nullptr;
        auto content = std::make_shared<std::string>(entry->size, '\0');
        std::uint64_t got = 0;
        // Reads at most the size the stat gave, so a file that has grown is cut at that size and
        // only a shorter read reaches the branch below.
        while (got < entry->size) {
            ssize_t n = ::pread(fd, content->data() + got, entry->size - got, static_cast<off_t>(got));
            if (n < 0 && errno == EINTR) continue;
            if (n <= 0) break;
            got += static_cast<std::uint64_t>(n);
        }
        ::close(fd);
        if (got != entry->size) {  // changed while reading: serve what the file holds now, uncached
            content->resize(got);
            entry->size = got;
            entry->content = std::move(content);
            prepare_answer(*entry, file, false);
            return entry;
        }
        entry->content = std::move(content);
        prepare_answer(*entry, file, false);
        encode(*entry, file, st);
        // A file changed within the last moments may change again within the same tick
        // of the file system's clock, unseen by its time stamp: serve it, keep it not.
        if (recently_changed(st)) return entry;
    } else {
        // Checked once here so a file that cannot be opened answers with an error instead
        // of a connection closed halfway.
        int fd = ::open(file.c_str(), O_RDONLY | O_CLOEXEC);
        if (fd < 0) return nullptr;
        ::close(fd);
        prepare_answer(*entry, file, false);
    }
    // The lock is taken only inside insert(), so reading and compressing hold up no other thread.
    // Two threads may load the same file at once; the later insert replaces the earlier entry.
    insert(file, entry);
    return entry;
}

std::shared_ptr<const CachedFile> FileCache::listing(const std::string& folder, const struct stat& st) {
    DIR* dir = ::opendir(folder.c_str());
    if (!dir) return nullptr;
    std::vector<std::string> names;
    while (dirent* d = ::readdir(dir)) {
        std::string name = d->d_name;
        if (name == "." || name == "..") continue;
        // Some file systems do not fill in d_type, and a link's type says nothing of its target;
        // both cases need the stat below.
        bool is_dir = d->d_type == DT_DIR;
        if (d->d_type == DT_UNKNOWN || d->d_type == DT_LNK) {
            struct stat s{};
            std::string path = folder;
            if (!path.empty() && path.back() != '/') path.push_back('/');
            path += name;
            // stat follows links, so a link to a folder counts as a folder. A broken link makes
            // stat fail and is listed like a file.
            is_dir = ::stat(path.c_str(), &s) == 0 && S_ISDIR(s.st_mode);
        }
        // Added before the sort, so the slash takes part in the order and ends up in both the link
        // and its text.
        if (is_dir) name.push_back('/');
        names.push_back(std::move(name));
    }
    ::closedir(dir);
    std::sort(names.begin(), names.end());

    std::string html = "<pre>\n";
    for (const std::string& name : names) {
        std::string href = encode_path(name);
        // A name like "a:b" would read as a URL scheme.
        auto colon = href.find(':');
        // Only a colon before the first slash can end a scheme; "a:b" becomes "./a:b". With no
        // slash at all, find returns npos and the test still holds.
        if (colon != std::string::npos && colon < href.find('/')) href = "./" + href;
        // The link is escaped twice for two readers: encode_path for the URL, html_escape for the
        // attribute around it.
        html += "<a href=\"" + html_escape(href) + "\">" + html_escape(name) + "</a>\n";
    }
    html += "</pre>\n";

    auto entry = describe(st);
    // Replaces the folder's own size with that of the page, which prepare_answer() uses as the
    // body length.
    entry->size = html.size();
    entry->content = std::make_shared<const std::string>(std::move(html));
    prepare_answer(*entry, folder, true);
    insert(folder, entry);
    return entry;
}

void FileCache::insert(const std::string& key, std::shared_ptr<const CachedFile> entry) {
    // Worked out before the lock is taken and before entry is moved from.
    std::uint64_t cost = cost_of(*entry);
    std::unique_lock lock(mutex_);
    if (auto it = entries_.find(key); it != entries_.end()) {
        // A replaced entry gives back its own cost and keeps its place in order_, so its key is
        // not queued twice.
        bytes_ -= cost_of(*it->second);
        it->second = std::move(entry);
    } else {
        entries_.emplace(key, std::move(entry));
        order_.push_back(key);
    }
    bytes_ += cost;
    // Evicts in the order keys were first added; a lookup does not move an entry back. An entry
    // that alone exceeds the budget pushes out everything, itself included, yet the caller still
    // holds its pointer and can serve it.
    while (bytes_ > limits::kFileCacheBytes && !order_.empty()) {
        auto it = entries_.find(order_.front());
        if (it != entries_.end()) {
            bytes_ -= cost_of(*it->second);
            entries_.erase(it);
        }
        order_.pop_front();
    }
}

}  // namespace http
