// The multipart/form-data reader: one pass over the body in bounded pieces.
#include "http/multipart.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstring>
#include <system_error>
#include <utility>

#include "http/headers.hpp"
#include "http/url.hpp"

namespace http {

namespace {

namespace lim = multipart_limits;

constexpr std::string_view kNotMultipart = "request Content-Type is not multipart/form-data";
constexpr std::string_view kNoBoundary = "multipart/form-data request has no usable boundary";
constexpr std::string_view kUnexpectedEnd = "multipart body ended before its final boundary";
constexpr std::string_view kBadHeader = "malformed header in a multipart part";
constexpr std::string_view kBadDisposition = "malformed Content-Disposition in a multipart part";
constexpr std::string_view kHeadTooLarge = "multipart part headers too large";
constexpr std::string_view kTooManyParts = "multipart form has too many parts";
constexpr std::string_view kValuesTooLarge = "multipart form values too large";

std::string errno_text(int err) { return std::system_category().message(err); }

bool is_blank(char c) { return c == ' ' || c == '\t'; }

std::string_view trim(std::string_view s) {
    while (!s.empty() && is_blank(s.front())) s.remove_prefix(1);
    while (!s.empty() && is_blank(s.back())) s.remove_suffix(1);
    return s;
}

std::string lower(std::string_view s) {
    std::string out(s);
    for (char& c : out) {
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    }
    return out;
}

// A header value of the form "type; name=value; name="quoted value"".
struct HeaderValue {
    std::string type;  // lower case
    std::vector<std::pair<std::string, std::string>> params;  // names lower case, in order

    const std::string* param(std::string_view name) const {
        for (const auto& [n, v] : params) {
            if (n == name) return &v;
        }
        return nullptr;
    }
};

// Parses a header value with parameters. Inside a quoted value a backslash escapes only
// a double quote or another backslash: browsers send Windows paths unescaped, and their
// backslashes must survive.
std::optional<HeaderValue> parse_header_value(std::string_view text) {
    HeaderValue out;
    std::size_t semi = text.find(';');
    out.type = lower(trim(text.substr(0, semi)));
    if (semi == std::string_view::npos) return out;
    std::string_view rest = text.substr(semi + 1);
    while (true) {
        while (!rest.empty() && (is_blank(rest.front()) || rest.front() == ';')) rest.remove_prefix(1);
        if (rest.empty()) return out;
        std::size_t stop = rest.find_first_of("=;");
        if (stop == std::string_view::npos || rest[stop] == ';') {
            // A parameter without a value carries nothing we use.
            rest = stop == std::string_view::npos ? std::string_view{} : rest.substr(stop);
            continue;
        }
        std::string name = lower(trim(rest.substr(0, stop)));
        rest = rest.substr(stop + 1);
        while (!rest.empty() && is_blank(rest.front())) rest.remove_prefix(1);
        std::string value;
        if (!rest.empty() && rest.front() == '"') {
            std::size_t i = 1;
            bool closed = false;
            for (; i < rest.size(); ++i) {
                char c = rest[i];
                if (c == '\\' && i + 1 < rest.size() && (rest[i + 1] == '"' || rest[i + 1] == '\\')) {
                    value.push_back(rest[++i]);
                } else if (c == '"') {
                    closed = true;
                    break;
                } else {
                    value.push_back(c);
                }
            }
            if (!closed) return std::nullopt;
            rest = rest.substr(i + 1);
            while (!rest.empty() && is_blank(rest.front())) rest.remove_prefix(1);
            if (!rest.empty() && rest.front() != ';') return std::nullopt;
        } else {
            std::size_t end = rest.find(';');
            value.assign(trim(rest.substr(0, end)));
            rest = end == std::string_view::npos ? std::string_view{} : rest.substr(end);
        }
        if (name.empty()) return std::nullopt;
        if (!out.param(name)) out.params.emplace_back(std::move(name), std::move(value));
    }
}

// filename*=UTF-8''%E0%B8%81.png (RFC 5987); only UTF-8 and ASCII are understood.
std::optional<std::string> decode_extended_value(std::string_view value) {
    std::size_t q1 = value.find('\'');
    if (q1 == std::string_view::npos) return std::nullopt;
    std::size_t q2 = value.find('\'', q1 + 1);
    if (q2 == std::string_view::npos) return std::nullopt;
    std::string charset = lower(value.substr(0, q1));
    if (charset != "utf-8" && charset != "us-ascii") return std::nullopt;
    return percent_decode(value.substr(q2 + 1));
}

std::string media_type_of(std::string_view content_type) {
    return lower(trim(content_type.substr(0, content_type.find(';'))));
}

std::optional<std::string> boundary_of(std::string_view content_type, MultipartError& error) {
    if (media_type_of(content_type) != "multipart/form-data") {
        error = MultipartError::not_multipart;
        return std::nullopt;
    }
    auto parsed = parse_header_value(content_type);
    const std::string* b = parsed ? parsed->param("boundary") : nullptr;
    bool usable = b && !b->empty() && b->size() <= lim::kBoundaryBytes && b->back() != ' ' &&
                  std::all_of(b->begin(), b->end(), [](char c) { return c >= 0x20 && c < 0x7f; });
    if (!usable) {
        error = MultipartError::no_boundary;
        return std::nullopt;
    }
    return *b;
}

class UniqueFd {
public:
    explicit UniqueFd(int fd = -1) : fd_(fd) {}
    ~UniqueFd() {
        if (fd_ >= 0) ::close(fd_);
    }
    UniqueFd(const UniqueFd&) = delete;
    UniqueFd& operator=(const UniqueFd&) = delete;
    int get() const { return fd_; }
    // Closes now and reports the error a late write failure shows up as.
    int close() {
        int rc = fd_ >= 0 ? ::close(fd_) : 0;
        fd_ = -1;
        return rc;
    }

private:
    int fd_;
};

// Writes everything; 0 or an errno value.
int write_all(int fd, const char* data, std::size_t size) {
    while (size > 0) {
        ssize_t n = ::write(fd, data, size);
        if (n < 0) {
            if (errno == EINTR) continue;
            return errno;
        }
        data += n;
        size -= static_cast<std::size_t>(n);
    }
    return 0;
}

}  // namespace

namespace {
std::atomic<std::uint64_t> spool_total{0};
std::atomic<std::uint64_t> spool_budget{multipart_limits::kSpoolBytes};
}  // namespace

std::uint64_t spooled_bytes() { return spool_total.load(); }
void set_spool_budget(std::uint64_t bytes) { spool_budget = bytes; }

// An unlinked temporary file: it has no name from the moment it exists, so nothing is left
// behind on any path, a crash included; its space is freed when the last holder closes it.
// Where the file system allows (O_TMPFILE), the file can later be given a name instead of
// being copied: see link_as.
class SpoolFile {
public:
    static std::shared_ptr<SpoolFile> create(const std::filesystem::path& dir, std::string& error) {
        std::error_code ec;
        std::filesystem::path folder = dir.empty() ? std::filesystem::temp_directory_path(ec) : dir;
        if (ec) folder = "/tmp";
        // The mode is the one a stored copy would get (0666 less the process's mask), so a
        // spool file that becomes a stored file needs no change of permissions.
        int fd = ::open(folder.c_str(), O_TMPFILE | O_RDWR | O_CLOEXEC, 0666);
        if (fd >= 0) return std::shared_ptr<SpoolFile>(new SpoolFile(fd, true));
        std::string pattern = (folder / "tarvo-upload-XXXXXX").string();
        fd = ::mkostemp(pattern.data(), O_CLOEXEC);
        if (fd < 0) {
            error = "could not store an upload: " + errno_text(errno);
            return nullptr;
        }
        ::unlink(pattern.c_str());
        return std::shared_ptr<SpoolFile>(new SpoolFile(fd, false));
    }

    ~SpoolFile() {
        ::close(fd_);
        spool_total -= charged_;
    }
    SpoolFile(const SpoolFile&) = delete;
    SpoolFile& operator=(const SpoolFile&) = delete;

    // Appends through a buffer so a body that arrives in tiny pieces costs few writes.
    std::string append(std::string_view data) {
        if (spool_total.fetch_add(data.size()) + data.size() > spool_budget.load()) {
            spool_total -= data.size();
            return std::string(kSpoolFull);
        }
        charged_ += data.size();
        size_ += data.size();
        if (pending_.size() + data.size() < lim::kChunk) {
            pending_.append(data);
            return {};
        }
        if (std::string e = flush(); !e.empty()) return e;
        if (data.size() >= lim::kChunk) {
            if (int err = write_all(fd_, data.data(), data.size())) return "could not store an upload: " + errno_text(err);
            return {};
        }
        pending_.append(data);
        return {};
    }

    std::string flush() {
        if (pending_.empty()) return {};
        int err = write_all(fd_, pending_.data(), pending_.size());
        pending_.clear();
        if (err) return "could not store an upload: " + errno_text(err);
        return {};
    }

    std::uint64_t size() const { return size_; }

    ReadResult read_at(std::uint64_t offset, char* buf, std::size_t n) const {
        if (offset >= size_) return {0, {}};
        n = static_cast<std::size_t>(std::min<std::uint64_t>(n, size_ - offset));
        for (;;) {
            ssize_t got = ::pread(fd_, buf, n, static_cast<off_t>(offset));
            if (got < 0 && errno == EINTR) continue;
            if (got < 0) return {0, "could not read an upload: " + errno_text(errno)};
            if (got == 0) return {0, "could not read an upload: it is shorter than received"};
            return {static_cast<std::size_t>(got), {}};
        }
    }

    // Copies the content into `out` inside the kernel where it can (copy_file_range), so a
    // stored upload is not read into the process and written out again. Returns the
    // errno of a failed write, 0 when done, or -1 when the caller must copy by hand
    // (the kernel copies nothing between these two files).
    int copy_into(int out) const {
        loff_t in_offset = 0;
        while (static_cast<std::uint64_t>(in_offset) < size_) {
            ssize_t n = ::copy_file_range(fd_, &in_offset, out, nullptr,
                                          static_cast<std::size_t>(size_ - static_cast<std::uint64_t>(in_offset)), 0);
            if (n < 0 && errno == EINTR) continue;
            if (n < 0 && in_offset == 0 && (errno == EXDEV || errno == EINVAL || errno == ENOSYS || errno == EOPNOTSUPP))
                return -1;
            if (n < 0) return errno;
            if (n == 0) return EIO;  // shorter than received
        }
        return 0;
    }

    // Gives the spooled content the name `target` without copying it, replacing what was
    // there in one step (a reader sees the old file or the new one, never a part). Only
    // once per spool file, so that two stored files never share their content, and only
    // where the spool folder is on the target's file system; false when the caller must
    // copy instead.
    bool link_as(const std::filesystem::path& target) {
        if (!linkable_.exchange(false)) return false;
        if (link_into_place(target)) return true;
        linkable_ = true;
        return false;
    }

private:
    SpoolFile(int fd, bool linkable) : fd_(fd), linkable_(linkable) {}

    bool link_into_place(const std::filesystem::path& target) const {
        const std::string self = "/proc/self/fd/" + std::to_string(fd_);
        const std::filesystem::path folder = target.parent_path().empty() ? "." : target.parent_path();
        for (int attempt = 0; attempt < 8; ++attempt) {
            std::filesystem::path temporary = folder / temporary_name();
            if (::linkat(AT_FDCWD, self.c_str(), AT_FDCWD, temporary.c_str(), AT_SYMLINK_FOLLOW) != 0) {
                if (errno == EEXIST) continue;
                return false;  // another file system, no /proc, no such folder: copy
            }
            if (::rename(temporary.c_str(), target.c_str()) == 0) return true;
            ::unlink(temporary.c_str());
            return false;
        }
        return false;
    }

    // Unique within the process; a name left by an earlier process that died between link
    // and rename only costs a retry (EEXIST).
    static std::string temporary_name() {
        static std::atomic<std::uint64_t> counter{0};
        return ".tarvo-upload-" + std::to_string(::getpid()) + "-" + std::to_string(counter.fetch_add(1));
    }

    int fd_;
    std::atomic<bool> linkable_;  // made with O_TMPFILE and not yet given a name
    std::uint64_t size_ = 0;
    std::uint64_t charged_ = 0;  // this file's share of spool_total
    std::string pending_;
};

namespace {

class MemoryReader final : public BodySource {
public:
    explicit MemoryReader(std::shared_ptr<const std::vector<std::string>> blocks) : blocks_(std::move(blocks)) {}
    ReadResult read(char* buf, std::size_t size) override {
        std::size_t n = 0;
        while (n < size && blocks_ && block_ < blocks_->size()) {
            const std::string& b = (*blocks_)[block_];
            std::size_t take = std::min(size - n, b.size() - offset_);
            std::memcpy(buf + n, b.data() + offset_, take);
            n += take;
            offset_ += take;
            if (offset_ == b.size()) {
                ++block_;
                offset_ = 0;
            }
        }
        return {n, {}};
    }

private:
    std::shared_ptr<const std::vector<std::string>> blocks_;
    std::size_t block_ = 0;
    std::size_t offset_ = 0;
};

class SpoolReader final : public BodySource {
public:
    explicit SpoolReader(std::shared_ptr<SpoolFile> file) : file_(std::move(file)) {}
    ReadResult read(char* buf, std::size_t size) override {
        ReadResult r = file_->read_at(offset_, buf, size);
        offset_ += r.bytes;
        return r;
    }

private:
    std::shared_ptr<SpoolFile> file_;
    std::uint64_t offset_ = 0;
};

}  // namespace

std::uint64_t FilePart::size() const {
    if (spool_) return spool_->size();
    std::uint64_t n = 0;
    if (memory_) {
        for (const std::string& b : *memory_) n += b.size();
    }
    return n;
}

std::unique_ptr<BodySource> FilePart::open() const {
    if (spool_) return std::make_unique<SpoolReader>(spool_);
    return std::make_unique<MemoryReader>(memory_);
}

FilePart::CopyResult FilePart::copy_to(const std::filesystem::path& target) const {
    if (spool_ && spool_->link_as(target)) return {};
    UniqueFd out(::open(target.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666));
    if (out.get() < 0) return {CopyStage::create, "could not create " + target.string() + ": " + errno_text(errno)};
    auto copy_failed = [&](const std::string& why) {
        return CopyResult{CopyStage::copy, "could not copy the upload into " + target.string() + ": " + why};
    };
    if (!spool_) {
        if (memory_) {
            for (const std::string& b : *memory_) {
                if (int err = write_all(out.get(), b.data(), b.size())) return copy_failed(errno_text(err));
            }
        }
    } else if (int copied = spool_->copy_into(out.get()); copied > 0) {
        return copy_failed(errno_text(copied));
    } else if (copied < 0) {
        std::vector<char> buf(lim::kChunk);
        std::uint64_t offset = 0;
        while (offset < spool_->size()) {
            ReadResult r = spool_->read_at(offset, buf.data(), buf.size());
            if (!r.ok()) return copy_failed(r.error);
            if (int err = write_all(out.get(), buf.data(), r.bytes)) return copy_failed(errno_text(err));
            offset += r.bytes;
        }
    }
    if (out.close() != 0) return copy_failed(errno_text(errno));
    return {};
}

namespace {
const std::vector<std::string> kNoValues;
const std::vector<FilePart> kNoFiles;
}  // namespace

std::optional<std::string> MultipartForm::value(std::string_view name) const {
    auto it = values_.find(name);
    if (it == values_.end() || it->second.empty()) return std::nullopt;
    return it->second.front();
}

const std::vector<std::string>& MultipartForm::values(std::string_view name) const {
    auto it = values_.find(name);
    return it == values_.end() ? kNoValues : it->second;
}

const std::vector<FilePart>& MultipartForm::files(std::string_view name) const {
    auto it = files_.find(name);
    return it == files_.end() ? kNoFiles : it->second;
}

bool is_multipart_form(std::string_view content_type) {
    return media_type_of(content_type) == "multipart/form-data";
}

// File content in memory. Blocks grow with the content but are never moved, so a part
// of n bytes holds little more than n bytes at any moment, and never more than the budget.
struct MemoryContent {
    static constexpr std::size_t kFirstBlock = 4 * 1024;
    static constexpr std::size_t kLargestBlock = 1024 * 1024;

    std::vector<std::string> blocks;
    std::size_t size = 0;

    // Bytes held: the content and the unused room of the last block.
    std::size_t held() const { return blocks.empty() ? 0 : size + blocks.back().capacity() - blocks.back().size(); }

    // Appends; the caller has checked that size + piece.size() <= budget.
    void append(std::string_view piece, std::size_t budget) {
        while (!piece.empty()) {
            if (blocks.empty() || blocks.back().size() == blocks.back().capacity()) {
                std::size_t want = std::clamp(size, kFirstBlock, kLargestBlock);
                blocks.emplace_back();
                blocks.back().reserve(std::min(want, budget - size));
            }
            std::string& b = blocks.back();
            std::size_t take = std::min(piece.size(), b.capacity() - b.size());
            b.append(piece.substr(0, take));
            size += take;
            piece.remove_prefix(take);
        }
    }
};

// Reads parts one after another. The body is scanned in pieces; only the bytes that may
// still turn out to be the start of a boundary are held back between pieces.
class MultipartReader {
public:
    MultipartReader(BodySource& body, const std::string& boundary, std::size_t budget, std::filesystem::path spool_dir)
        : body_(body), delimiter_("\r\n--" + boundary), budget_left_(budget), spool_dir_(std::move(spool_dir)) {
        // The first boundary may open the body without a line break before it; a line
        // break in front makes it look like every other.
        buf_.assign({'\r', '\n'});
        end_ = 2;
    }

    // Reads every part; MultipartError::none when the body was a whole form.
    MultipartError run(MultipartForm& form) {
        Next next = scan([](std::string_view) { return true; });  // the preamble
        while (next == Next::part) {
            if (++parts_ > lim::kParts) {
                fail(MultipartError::too_many_parts, kTooManyParts);
                break;
            }
            next = read_part(form);
        }
        if (next == Next::end) return MultipartError::none;
        // Every step that fails names why; one that did not is taken for a body it could not read.
        if (kind_ == MultipartError::none) kind_ = MultipartError::body_unreadable;
        return kind_;
    }

    const std::string& error() const { return error_; }

private:
    enum class Next { part, end, error };

    std::string_view pending() const { return {buf_.data() + begin_, end_ - begin_}; }
    void consume(std::size_t n) { begin_ += n; }

    Next fail(MultipartError kind, std::string_view error) {
        kind_ = kind;
        error_.assign(error);
        return Next::error;
    }

    // For the sinks of scan, which answer false to stop: records the error.
    bool refuse(MultipartError kind, std::string error) {
        kind_ = kind;
        error_ = std::move(error);
        return false;
    }

    // Reads another piece of the body behind the pending bytes. False at the end of the
    // body or on a read error (then error_ is set).
    bool fill() {
        if (eof_) return false;
        if (begin_ > 0) {
            std::memmove(buf_.data(), buf_.data() + begin_, end_ - begin_);
            end_ -= begin_;
            begin_ = 0;
        }
        if (buf_.size() < end_ + lim::kChunk) buf_.resize(end_ + lim::kChunk);
        ReadResult r = body_.read(buf_.data() + end_, lim::kChunk);
        if (!r.ok()) {
            kind_ = MultipartError::body_unreadable;
            error_ = r.error;
            eof_ = true;
            return false;
        }
        if (r.bytes == 0) {
            eof_ = true;
            return false;
        }
        end_ += r.bytes;
        return true;
    }

    // Makes at least n bytes pending; false when the body ends first.
    bool need(std::size_t n) {
        while (end_ - begin_ < n) {
            if (!fill()) return false;
        }
        return true;
    }

    // The body ended (or could not be read) where more was needed.
    Next ended() { return error_.empty() ? fail(MultipartError::truncated, kUnexpectedEnd) : Next::error; }

    // Hands content to sink up to the next boundary line and consumes that line. A
    // boundary counts only when it is followed by "--" (the last one) or by blanks and a
    // line break; anything else is content that happens to look like one.
    template <class Sink>
    Next scan(Sink&& sink) {
        std::size_t search_from = 0;
        for (;;) {
            std::string_view data = pending();
            std::size_t at = search_from <= data.size() ? data.find(delimiter_, search_from) : std::string_view::npos;
            if (at == std::string_view::npos) {
                std::size_t keep = std::min(data.size(), delimiter_.size() - 1);
                std::size_t emit = data.size() - keep;
                if (emit > 0) {
                    if (!sink(data.substr(0, emit))) return Next::error;
                    consume(emit);
                }
                search_from = 0;
                if (!fill()) return ended();
                continue;
            }
            std::size_t after = at + delimiter_.size();
            if (!need(after + 2)) return ended();
            data = pending();
            if (data[after] == '-' && data[after + 1] == '-') {
                if (at > 0 && !sink(data.substr(0, at))) return Next::error;
                consume(after + 2);
                return Next::end;
            }
            std::size_t p = after;
            bool padding_ok = true;
            for (;;) {
                if (!need(p + 2)) return ended();
                data = pending();
                if (!is_blank(data[p])) break;
                if (++p - after > lim::kBoundaryPadding) {
                    padding_ok = false;
                    break;
                }
            }
            if (padding_ok && data[p] == '\r' && data[p + 1] == '\n') {
                if (at > 0 && !sink(data.substr(0, at))) return Next::error;
                consume(p + 2);
                return Next::part;
            }
            search_from = at + 1;
        }
    }

    Next read_head(std::vector<std::pair<std::string, std::string>>& head) {
        std::size_t used = 0;
        std::size_t searched = 0;  // bytes of the current line known to hold no line break
        for (;;) {
            std::string_view data = pending();
            std::size_t nl = data.find("\r\n", searched);
            if (nl == std::string_view::npos) {
                if (used + data.size() > lim::kPartHeadBytes) return fail(MultipartError::head_too_large, kHeadTooLarge);
                // A line arriving byte by byte must not be searched from its start each time.
                searched = data.empty() ? 0 : data.size() - 1;
                if (!fill()) return ended();
                continue;
            }
            searched = 0;
            used += nl + 2;
            if (used > lim::kPartHeadBytes) return fail(MultipartError::head_too_large, kHeadTooLarge);
            std::string_view line = data.substr(0, nl);
            if (line.empty()) {
                consume(2);
                return Next::part;
            }
            if (is_blank(line.front())) {
                // An old-style continuation of the previous field.
                if (head.empty()) return fail(MultipartError::bad_header, kBadHeader);
                head.back().second.push_back(' ');
                head.back().second.append(trim(line));
            } else {
                std::size_t colon = line.find(':');
                if (colon == std::string_view::npos || colon == 0) return fail(MultipartError::bad_header, kBadHeader);
                std::string_view name = line.substr(0, colon);
                bool name_ok = std::all_of(name.begin(), name.end(),
                                           [](char c) { return c > 0x20 && c < 0x7f; });
                if (!name_ok) return fail(MultipartError::bad_header, kBadHeader);
                head.emplace_back(std::string(name), std::string(trim(line.substr(colon + 1))));
            }
            consume(nl + 2);
        }
    }

    bool charge_names(std::size_t bytes) {
        value_bytes_ += bytes;
        if (value_bytes_ > lim::kValueBytes) {
            return refuse(MultipartError::values_too_large, std::string(kValuesTooLarge));
        }
        return true;
    }

    Next read_part(MultipartForm& form) {
        std::vector<std::pair<std::string, std::string>> head;
        if (read_head(head) != Next::part) return Next::error;
        auto field = [&](std::string_view name) -> const std::string* {
            for (const auto& [n, v] : head) {
                if (iequals(n, name)) return &v;
            }
            return nullptr;
        };

        const std::string* disposition_text = field("Content-Disposition");
        std::optional<HeaderValue> disposition;
        if (disposition_text) {
            disposition = parse_header_value(*disposition_text);
            if (!disposition) return fail(MultipartError::bad_disposition, kBadDisposition);
        }
        const std::string* name = disposition ? disposition->param("name") : nullptr;
        if (!disposition || disposition->type != "form-data" || !name || name->empty()) {
            // Not a form field: its content is passed over.
            return scan([](std::string_view) { return true; });
        }

        std::string file_name;
        if (const std::string* f = disposition->param("filename")) {
            file_name = *f;
        } else if (const std::string* fx = disposition->param("filename*")) {
            file_name = decode_extended_value(*fx).value_or(std::string());
        }
        if (!charge_names(name->size() + file_name.size())) return Next::error;

        if (file_name.empty()) {
            // A file input left empty arrives with filename="" and counts as a plain value.
            std::string value;
            Next next = scan([&](std::string_view piece) {
                if (!charge_names(piece.size())) return false;
                value.append(piece);
                return true;
            });
            if (next != Next::error) form.values_[*name].push_back(std::move(value));
            return next;
        }

        FilePart part;
        part.file_name_ = std::move(file_name);
        if (const std::string* ct = field("Content-Type")) part.content_type_ = *ct;
        MemoryContent memory;
        std::shared_ptr<SpoolFile> spool;
        // What a spool file's append or flush answered: empty, kSpoolFull, or the system's text.
        auto spooled = [&](std::string error) {
            if (error.empty()) return true;
            const MultipartError kind = error == kSpoolFull ? MultipartError::spool_full : MultipartError::storage;
            return refuse(kind, std::move(error));
        };
        Next next = scan([&](std::string_view piece) {
            if (!spool) {
                if (memory.size + piece.size() <= std::min(budget_left_, lim::kFileInMemoryBytes)) {
                    memory.append(piece, budget_left_);
                    return true;
                }
                std::string error;
                spool = SpoolFile::create(spool_dir_, error);
                if (!spool) return refuse(MultipartError::storage, std::move(error));
                for (const std::string& b : memory.blocks) {
                    if (!spooled(spool->append(b))) return false;
                }
                memory = MemoryContent();
            }
            return spooled(spool->append(piece));
        });
        if (next == Next::error) return next;
        if (spool) {
            if (!spooled(spool->flush())) return Next::error;
            part.spool_ = std::move(spool);
        } else {
            budget_left_ -= std::min(budget_left_, memory.held());
            part.memory_ = std::make_shared<const std::vector<std::string>>(std::move(memory.blocks));
        }
        form.files_[*name].push_back(std::move(part));
        return next;
    }

    BodySource& body_;
    std::string delimiter_;
    std::size_t budget_left_;
    std::filesystem::path spool_dir_;
    std::vector<char> buf_;
    std::size_t begin_ = 0;
    std::size_t end_ = 0;
    bool eof_ = false;
    std::string error_;
    MultipartError kind_ = MultipartError::none;
    std::size_t parts_ = 0;
    std::size_t value_bytes_ = 0;
};

MultipartResult read_multipart(BodySource& body, std::string_view content_type, std::size_t memory_budget,
                               const std::filesystem::path& spool_dir) {
    MultipartResult result;
    std::optional<std::string> boundary = boundary_of(content_type, result.kind);
    if (!boundary) {
        result.error.assign(result.kind == MultipartError::not_multipart ? kNotMultipart : kNoBoundary);
        return result;
    }
    MultipartReader reader(body, *boundary, memory_budget, spool_dir);
    result.kind = reader.run(result.form);
    if (result.kind != MultipartError::none) {
        result.error = reader.error();
        // A body source that failed without a text still makes the read fail.
        if (result.error.empty()) result.error = "multipart body could not be read";
        result.form = MultipartForm();
    }
    return result;
}

}  // namespace http
