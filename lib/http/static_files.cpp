/*
 * Turns a request path into a file under a root folder and answers with that file, a folder's
 * index.html or listing, a redirect, or an error. serve() builds the name on the stack, stats it,
 * settles the address form by redirects, and then gets an entry through cached(), the one place
 * that consults the cache. Preconditions are tested next, then ranges, and the response ends up
 * pointing into the cache entry instead of copying it. folder() wraps serve() as a handler, and
 * fingerprint() reads the same entries so that addresses naming the content can be built. The
 * state requests share is cache_.
 */
#include "http/static_files.hpp"

#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>

#include "http/compression.hpp"
#include "http/file_cache.hpp"
#include "http/fingerprint.hpp"
#include "http/http_date.hpp"
#include "http/limits.hpp"
#include "http/reply.hpp"
#include "http/url.hpp"

namespace http {

// Looks up the last extension of the name; an empty view means no known type. The views returned
// point at string literals, so they stay valid.
std::string_view content_type_for(std::string_view file_name) {
    static const std::pair<std::string_view, std::string_view> types[] = {
        {".html", "text/html; charset=utf-8"},
        {".htm", "text/html; charset=utf-8"},
        {".css", "text/css; charset=utf-8"},
        {".js", "text/javascript; charset=utf-8"},
        {".mjs", "text/javascript; charset=utf-8"},
        {".json", "application/json"},
        {".map", "application/json"},
        {".png", "image/png"},
        {".jpg", "image/jpeg"},
        {".jpeg", "image/jpeg"},
        {".gif", "image/gif"},
        {".webp", "image/webp"},
        {".svg", "image/svg+xml"},
        {".ico", "image/x-icon"},
        {".avif", "image/avif"},
        {".woff", "font/woff"},
        {".woff2", "font/woff2"},
        {".ttf", "font/ttf"},
        {".otf", "font/otf"},
        {".pdf", "application/pdf"},
        {".txt", "text/plain; charset=utf-8"},
        {".xml", "text/xml; charset=utf-8"},
        {".mp4", "video/mp4"},
        {".webm", "video/webm"},
        {".wasm", "application/wasm"},
    };
    auto slash = file_name.find_last_of('/');
    auto dot = file_name.find_last_of('.');
    // A dot before the last slash belongs to a folder: "v1.2/readme" has no extension.
    if (dot == std::string_view::npos || (slash != std::string_view::npos && dot < slash)) return {};
    std::string ext(file_name.substr(dot));
    // Lower-casing lets "PHOTO.PNG" match ".png". The unsigned char parameter matters, since
    // tolower is undefined for negative char values.
    std::transform(ext.begin(), ext.end(), ext.begin(), [](unsigned char c) { return std::tolower(c); });
    for (const auto& [e, t] : types)
        if (e == ext) return t;
    return {};
}

namespace {

// A file name built on the stack: finding the file of a request allocates nothing.
// Names too long for the file system are refused as the file system would refuse them.
class FileName {
public:
    FileName() { data_[0] = '\0'; }
    // Copies the used bytes plus the terminator, not the whole PATH_MAX buffer; the rest may be
    // uninitialised.
    FileName(const FileName& other) : size_(other.size_), too_long_(other.too_long_) {
        std::memcpy(data_, other.data_, size_ + 1);
    }
    FileName& operator=(const FileName& other) {
        size_ = other.size_;
        too_long_ = other.too_long_;
        std::memcpy(data_, other.data_, size_ + 1);
        return *this;
    }
    // A part that does not fit is dropped whole and too_long_ stays set, while a later, shorter
    // part may still be added. Check too_long() before using the name, or it may be a different
    // path from the one meant.
    FileName& append(std::string_view part) {
        // The >= keeps one byte for the terminator: with a PATH_MAX of 4096, 4000 bytes plus 95
        // fit, plus 96 do not.
        if (size_ + part.size() >= sizeof data_) {
            too_long_ = true;
            return *this;
        }
        std::memcpy(data_ + size_, part.data(), part.size());
        size_ += part.size();
        data_[size_] = '\0';
        return *this;
    }
    // Appends "/" unless the name is empty or already ends with one, as path's "/" does.
    FileName& separate() {
        if (size_ > 0 && data_[size_ - 1] != '/') append("/");
        return *this;
    }
    bool too_long() const { return too_long_; }
    const char* c_str() const { return data_; }
    std::string_view view() const { return {data_, size_}; }

private:
    char data_[PATH_MAX];  // left uninitialised: only the first size_ + 1 bytes are ever read
    std::size_t size_ = 0;
    bool too_long_ = false;
};

// Gives the last segment without trailing slashes: "/docs/" and "/docs" both give "docs". serve()
// uses it for relative redirect targets.
std::string base_name(std::string_view url) {
    if (url.empty()) return ".";
    while (url.size() > 1 && url.back() == '/') url.remove_suffix(1);
    if (url == "/") return "/";
    auto slash = url.find_last_of('/');
    return std::string(slash == std::string_view::npos ? url : url.substr(slash + 1));
}

// Sends a permanent redirect and carries the query over, so "/docs?a=1" goes to "docs/?a=1". The
// targets are relative, so they hold whatever prefix the folder is mounted under.
void local_redirect(const Request& request, Response& response, std::string target) {
    if (!request.query.empty()) target += "?" + request.query;
    response.status = 301;
    response.headers.set("Location", target);
    response.body.clear();
}

// Errors meaning that no such file can be reached become 404 and permission errors 403. The rest,
// such as running out of descriptors, are the server's trouble and become 500.
void open_error(Response& response, int err) {
    if (err == ENOENT || err == ENOTDIR || err == ENAMETOOLONG || err == ELOOP)
        plain_error(response, 404, "404 page not found");
    else if (err == EACCES || err == EPERM)
        plain_error(response, 403, "403 Forbidden");
    else
        plain_error(response, 500, "500 Internal Server Error");
}

// True when the file's real location lies inside the root's real location, so a
// symbolic link cannot lead out of the served folder.
bool inside_root(const std::filesystem::path& root, const char* file) {
    char root_real[PATH_MAX];
    char file_real[PATH_MAX];
    // realpath resolves every symbolic link and needs the file to exist; a failure on either side
    // counts as outside.
    if (!realpath(root.c_str(), root_real) || !realpath(file, file_real)) return false;
    std::string_view r(root_real), f(file_real);
    // The root "/" needs its own case: the test below would look for a second slash right after
    // it.
    if (r == "/") return true;
    // The slash test stops a sibling with the same beginning: for root "/srv/www", "/srv/www2/a"
    // starts with it but has '2' where the slash must be. Equality is tested first, so f is longer
    // than r when f[r.size()] is read.
    return f == r || (f.starts_with(r) && f[r.size()] == '/');
}

// Walks a comma-separated list of tags, where "*" matches whatever the tag. Weak comparison
// ignores the W/ mark on both sides, so W/"a" matches "a"; strong comparison refuses any item
// bearing the mark.
bool etag_matches(std::string_view header, std::string_view etag, bool weak) {
    auto strip_weak = [](std::string_view t) { return t.starts_with("W/") ? t.substr(2) : t; };
    size_t pos = 0;
    while (pos < header.size()) {
        size_t comma = header.find(',', pos);
        std::string_view item = header.substr(pos, comma == std::string_view::npos ? std::string_view::npos : comma - pos);
        while (!item.empty() && (item.front() == ' ' || item.front() == '\t')) item.remove_prefix(1);
        while (!item.empty() && (item.back() == ' ' || item.back() == '\t')) item.remove_suffix(1);
        if (item == "*") return true;
        if (weak ? strip_weak(item) == strip_weak(etag) : (!item.starts_with("W/") && item == etag)) return true;
        if (comma == std::string_view::npos) break;
        pos = comma + 1;
    }
    return false;
}

struct Range {
    std::uint64_t start = 0;
    std::uint64_t length = 0;
};

enum class RangeOutcome {
    None,           // no usable Range header: send everything
    One,            // a single satisfiable range
    Unsatisfiable,  // syntactically fine, but outside the file
};

// Reads one range against a file of `size` bytes and writes `out` only when returning One. For
// 1000 bytes, "bytes=0-99" gives start 0 and length 100, "bytes=900-" gives 900 and 100, and
// "bytes=-200" gives 800 and 200.
RangeOutcome parse_range(std::string_view header, std::uint64_t size, Range& out) {
    if (!header.starts_with("bytes=")) return RangeOutcome::None;
    std::string_view spec = header.substr(6);
    if (spec.find(',') != std::string_view::npos) return RangeOutcome::None;  // several ranges: send all
    while (!spec.empty() && spec.front() == ' ') spec.remove_prefix(1);
    while (!spec.empty() && spec.back() == ' ') spec.remove_suffix(1);
    auto dash = spec.find('-');
    if (dash == std::string_view::npos) return RangeOutcome::None;
    auto number = [](std::string_view s, std::uint64_t& v) {
        // Nineteen digits are at most 9999999999999999999, which still fits in 64 bits, so the sum
        // below cannot overflow.
        if (s.empty() || s.size() > 19) return false;
        v = 0;
        for (char c : s) {
            if (c < '0' || c > '9') return false;
            v = v * 10 + static_cast<unsigned>(c - '0');
        }
        return true;
    };
    std::string_view first = spec.substr(0, dash), last = spec.substr(dash + 1);
    std::uint64_t a = 0, b = 0;
    if (first.empty()) {  // suffix range: the last b bytes
        if (!number(last, b)) return RangeOutcome::None;
        if (b == 0 || size == 0) return RangeOutcome::Unsatisfiable;
        // A suffix longer than the file means the whole file; without the cap, size - b would wrap
        // around.
        b = std::min(b, size);
        out = {size - b, b};
        return RangeOutcome::One;
    }
    if (!number(first, a)) return RangeOutcome::None;
    // This also catches an empty file, so size - 1 below cannot wrap.
    if (a >= size) return RangeOutcome::Unsatisfiable;
    if (last.empty()) {
        b = size - 1;
    } else {
        if (!number(last, b) || b < a) return RangeOutcome::None;
        // An end past the file is cut to its last byte: "bytes=990-2000" of 1000 bytes gives start
        // 990 and length 10.
        b = std::min(b, size - 1);
    }
    out = {a, b - a + 1};
    return RangeOutcome::One;
}

bool is_get_or_head(const Request& r) { return r.method == "GET" || r.method == "HEAD"; }

// Answers 304 or 412 when the request's conditions say so; true when it did.
bool check_preconditions(const Request& request, Response& response, std::string_view etag, std::time_t mtime) {
    // The tag headers win: a date header is read only when its tag counterpart is empty. If-Match
    // compares strongly, If-None-Match weakly. Only the status is set here; the caller adds the
    // header fields.
    std::string_view if_match = request.header("If-Match");
    if (!if_match.empty()) {
        if (!etag_matches(if_match, etag, false)) {
            response.status = 412;
            return true;
        }
    } else if (auto ius = parse_http_date(request.header("If-Unmodified-Since")); ius && mtime > *ius) {
        response.status = 412;
        return true;
    }
    std::string_view if_none_match = request.header("If-None-Match");
    if (!if_none_match.empty()) {
        if (etag_matches(if_none_match, etag, true)) {
            // A reader that already has the content gets 304; for other methods a match means the
            // condition failed, hence 412.
            response.status = is_get_or_head(request) ? 304 : 412;
            return true;
        }
    } else if (is_get_or_head(request)) {
        // HTTP dates have whole seconds, and so has the mtime passed in; an equal time counts as
        // unmodified.
        if (auto ims = parse_http_date(request.header("If-Modified-Since")); ims && mtime <= *ims) {
            response.status = 304;
            return true;
        }
    }
    return false;
}

}  // namespace

StaticFiles::StaticFiles() : cache_(std::make_unique<FileCache>()) {}
// Defined where FileCache is a complete type, which unique_ptr needs to delete it.
StaticFiles::~StaticFiles() = default;

void StaticFiles::serve(const Request& request, Response& response, const std::filesystem::path& root,
                        std::string_view upath) const {
    // Gives a folder's index one address: "/docs/index.html" goes to "/docs/". This comes before
    // any file access, so it happens whether or not the file exists.
    if (upath.ends_with("/index.html")) {
        local_redirect(request, response, "./");
        return;
    }
    std::string cleaned;
    // name may view cleaned, so cleaned must live as long as name. A path that is already clean is
    // not copied.
    std::string_view name = upath;
    if (!is_clean_path(name)) name = cleaned = clean_path(upath);
    while (name.size() > 1 && name.back() == '/') name.remove_suffix(1);
    // Trailing slashes are gone from name by now, so "/a.txt/" is found as the file a.txt and
    // reaches the redirect below instead of failing in stat. With root "/srv/www", "/css/a.css"
    // becomes "/srv/www/css/a.css".
    FileName file;
    file.append(root.native()).separate().append(name.substr(1));

    struct stat st{};
    if (file.too_long()) {
        open_error(response, ENAMETOOLONG);
        return;
    }
    if (::stat(file.c_str(), &st) != 0) {
        open_error(response, errno);
        return;
    }
    bool is_dir = S_ISDIR(st.st_mode);
    // Sockets, devices and FIFOs are not served; opening a FIFO could block the thread.
    if (!is_dir && !S_ISREG(st.st_mode)) {
        plain_error(response, 404, "404 page not found");
        return;
    }

    // Without the final slash a browser would resolve the page's relative links against the parent
    // folder. From "/docs", the target "docs/" leads to "/docs/".
    if (is_dir && !upath.ends_with('/')) {
        local_redirect(request, response, base_name(upath) + "/");
        return;
    }
    // The reverse case: from "/a.txt/", the target "../a.txt" leads to "/a.txt".
    if (!is_dir && upath.ends_with('/')) {
        local_redirect(request, response, "../" + base_name(upath));
        return;
    }

    if (is_dir) {
        // Works on a copy, so the folder's own name is still there for a listing when no regular
        // index.html is found.
        FileName index = file;
        index.separate().append("index.html");
        struct stat ist{};
        if (!index.too_long() && ::stat(index.c_str(), &ist) == 0 && S_ISREG(ist.st_mode)) {
            // Name, stat data and is_dir change together, since cached() uses all three to find or
            // load the entry.
            file = index;
            st = ist;
            is_dir = false;
        }
    }

    auto entry = cached(root, file.view(), st, is_dir);
    if (!entry) {
        // Read errno before any other call can change it. cached() clears it before loading, so
        // zero means the loader gave no reason, and EIO leads to a 500.
        open_error(response, errno ? errno : EIO);
        return;
    }

    // An address naming the content's fingerprint never changes its answer.
    const Lifetime lifetime = names_fingerprint(request.query, entry->fingerprint) ? kImmutable : kRevalidate;

    // A compressed form when the client takes one; a range is always of the plain bytes.
    const EncodedFile* encoded = nullptr;
    if ((entry->br || entry->gzip) && request.header("Range").empty()) {
        std::string_view accept = request.header("Accept-Encoding");
        Coding coding = choose_coding(accept, true);
        // When br is chosen but the entry has no such form, the choice is made again without it,
        // so gzip may still be used. If no fitting form exists, encoded stays null and the plain
        // bytes are sent.
        if (coding == Coding::br && !entry->br) coding = choose_coding(accept, false);
        encoded = coding == Coding::br ? entry->br.get() : coding == Coding::gzip ? entry->gzip.get() : nullptr;
    }
    if (encoded) {
        // Each compressed form has its own tag, so the conditions are tested against the form that
        // would be sent.
        if (check_preconditions(request, response, encoded->etag, st.st_mtim.tv_sec)) {
            // This shared_ptr points at a member but owns the whole entry, so the entry outlives
            // the response's use of it even if the cache lets it go.
            response.head_fields = std::shared_ptr<const std::string>(entry, &encoded->validator_fields[lifetime]);
            return;
        }
        response.head_fields = std::shared_ptr<const std::string>(entry, &encoded->file_fields[lifetime]);
        response.file = std::shared_ptr<const FileBody>(entry, &encoded->whole);
        return;
    }

    if (check_preconditions(request, response, entry->etag, st.st_mtim.tv_sec)) {
        response.head_fields = std::shared_ptr<const std::string>(entry, &entry->validator_fields[lifetime]);
        return;
    }

    Range range;
    std::string_view range_header = request.header("Range");
    // Listings are always sent whole; a folder answered by its index.html counts as a file here.
    bool range_applies = !range_header.empty() && !is_dir;
    if (range_applies) {
        // If-Range: the range only holds while the representation is unchanged.
        std::string_view if_range = request.header("If-Range");
        // A tag must equal the current one exactly, and a date must not be older than the file. A
        // value that is neither drops the range, so the client gets the full file rather than a
        // piece that may not fit what it holds.
        if (!if_range.empty()) {
            if (if_range.starts_with('"') || if_range.starts_with("W/"))
                range_applies = if_range == entry->etag;
            else if (auto d = parse_http_date(if_range))
                range_applies = st.st_mtim.tv_sec <= *d;
            else
                range_applies = false;
        }
    }
    if (range_applies) {
        switch (parse_range(range_header, entry->size, range)) {
            case RangeOutcome::None:
                // Leaves the switch, and the whole file is sent below.
                break;
            case RangeOutcome::Unsatisfiable:
                response.headers.set("Last-Modified", entry->last_modified);
                response.headers.set("ETag", entry->etag);
                response.headers.set("Accept-Ranges", "bytes");
                plain_error(response, 416, "invalid range: failed to overlap");
                response.headers.set("Content-Range", "bytes */" + std::to_string(entry->size));
                return;
            case RangeOutcome::One: {
                response.status = 206;
                // The end is inclusive: start 900 and length 100 of 1000 bytes give "bytes
                // 900-999/1000".
                response.headers.set("Content-Range", "bytes " + std::to_string(range.start) + "-" +
                                                          std::to_string(range.start + range.length - 1) + "/" +
                                                          std::to_string(entry->size));
                // entry->whole is shared by other responses, so the range is set on a copy of its
                // own.
                auto part = std::make_shared<FileBody>(entry->whole);
                part->offset = range.start;
                part->length = range.length;
                response.head_fields = std::shared_ptr<const std::string>(entry, &entry->file_fields[lifetime]);
                response.file = std::move(part);
                return;
            }
        }
    }
    // The cache entry's own fields and body, shared: a hit allocates nothing.
    response.head_fields = std::shared_ptr<const std::string>(entry, &entry->file_fields[lifetime]);
    response.file = std::shared_ptr<const FileBody>(entry, &entry->whole);
}

// Returns the entry for a file or listing, or null with errno telling why. The containment check,
// with its two realpath calls, runs only on a miss; an entry is loaded here only once its file has
// passed it.
std::shared_ptr<const CachedFile> StaticFiles::cached(const std::filesystem::path& root, std::string_view file,
                                                     const struct stat& st, bool is_dir) const {
    if (auto entry = cache_->lookup(file, st)) return entry;
    const std::string key(file);
    if (!inside_root(root, key.c_str())) {
        // A file outside the root is reported as missing, so the answer is the same 404 and does
        // not reveal that it exists.
        errno = ENOENT;
        return nullptr;
    }
    errno = 0;
    return is_dir ? cache_->listing(key, st) : cache_->load(key, st);
}

// Gives the content's fingerprint, or an empty string when the path is not clean and absolute or
// names no readable regular file. It builds the name as serve() does, so both share one cache
// entry; serve() then gives an address whose query names this fingerprint the immutable lifetime.
std::string StaticFiles::fingerprint(const std::filesystem::path& root, std::string_view upath) const {
    if (upath.empty() || upath.front() != '/' || !is_clean_path(upath)) return {};
    FileName file;
    file.append(root.native()).separate().append(upath.substr(1));
    struct stat st{};
    if (file.too_long() || ::stat(file.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return {};
    auto entry = cached(root, file.view(), st, false);
    return entry ? entry->fingerprint : std::string();
}

// The handler keeps `this`, so this object must outlive it; root and prefix are held by value.
Handler StaticFiles::folder(std::filesystem::path root, std::string prefix) const {
    return [this, root = std::move(root), prefix = std::move(prefix)](Request& request, Response& response) {
        // Cuts by length without comparing, so the route must only pass paths that begin with
        // prefix. With "/static/", "/static/css/a.css" leaves "css/a.css", and the slash is put
        // back below. A path shorter than the prefix leaves nothing and becomes "/".
        std::string upath = request.path.substr(std::min(prefix.size(), request.path.size()));
        if (!upath.starts_with('/')) upath.insert(upath.begin(), '/');
        serve(request, response, root, upath);
    };
}

}  // namespace http
