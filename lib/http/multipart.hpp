// A streaming reader of multipart/form-data bodies: values in memory, file parts in
// memory up to a budget and spooled to temporary files beyond it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "http/body.hpp"

namespace http {

namespace multipart_limits {
// Total bytes of the non-file values, field names and file names of one form.
inline constexpr std::size_t kValueBytes = 10 * 1024 * 1024;
// Parts of one form, files and values together.
inline constexpr std::size_t kParts = 1000;
// Header bytes of one part.
inline constexpr std::size_t kPartHeadBytes = 16 * 1024;
// Blanks allowed between a boundary and the end of its line.
inline constexpr std::size_t kBoundaryPadding = 256;
// Longest boundary a client may declare.
inline constexpr std::size_t kBoundaryBytes = 200;
// Size of the pieces read from the body and copied out of a file part.
inline constexpr std::size_t kChunk = 64 * 1024;
// A file larger than this goes to a spool file whatever is left of the memory budget:
// a hundred pictures uploaded at once must not all sit in memory.
inline constexpr std::size_t kFileInMemoryBytes = 256 * 1024;
// All spool files of the process together, whatever the requests: a flood of uploads
// fails instead of filling the disk (see set_spool_budget).
inline constexpr std::uint64_t kSpoolBytes = 1024ULL * 1024 * 1024;
}  // namespace multipart_limits

// The error of a read that would have spooled beyond multipart_limits::kSpoolBytes.
inline constexpr std::string_view kSpoolFull = "the room for uploads is full";

// Bytes held in spool files at this moment.
std::uint64_t spooled_bytes();
// The most all spool files may hold together; multipart_limits::kSpoolBytes unless set
// (tests make it small).
void set_spool_budget(std::uint64_t bytes);

class SpoolFile;

// One uploaded file. Copies share the content; spooled content lives in an unlinked
// temporary file that is released when the last copy (and the last reader) is gone.
class FilePart {
public:
    // The file name exactly as the client sent it: folders, backslashes and all.
    const std::string& file_name() const { return file_name_; }
    // The part's Content-Type as sent; empty when the part had none.
    const std::string& content_type() const { return content_type_; }
    std::uint64_t size() const;
    // True when the content went to a temporary file rather than memory.
    bool spooled() const { return spool_ != nullptr; }

    // A reader over the content from its start; readers are independent of each other.
    std::unique_ptr<BodySource> open() const;

    // Where a copy went wrong, so callers can answer each case in their own words.
    enum class CopyStage {
        done,    // the whole content is in the target
        create,  // the target could not be created or emptied
        copy,    // reading the upload or writing the target failed; the target holds a part
    };
    struct CopyResult {
        CopyStage stage = CopyStage::done;
        std::string error;  // the system's text for the failure; empty when done
        bool ok() const { return stage == CopyStage::done; }
    };
    // Stores the content as the file `target`. Content spooled to a folder on the target's
    // file system is not copied: the spool file itself takes the name, replacing the old
    // file in one step (once per upload; a second store copies). Otherwise the target is
    // created or emptied and the content streamed into it without loading it whole. Either
    // way the permissions are rw-rw-rw- less the process's mask for a new file.
    CopyResult copy_to(const std::filesystem::path& target) const;

private:
    friend class MultipartReader;
    std::string file_name_;
    std::string content_type_;
    // Content held in memory, in blocks so it never has to be moved while it grows.
    std::shared_ptr<const std::vector<std::string>> memory_;
    std::shared_ptr<SpoolFile> spool_;
};

// A parsed form: values and file parts by field name. "X" and "X[]" are different
// fields; several values or files under one name keep the order they came in.
class MultipartForm {
public:
    // The first value of the field, or nullopt when the form has none.
    std::optional<std::string> value(std::string_view name) const;
    // Every value of the field in order (empty when none).
    const std::vector<std::string>& values(std::string_view name) const;
    // Every file of the field in order (empty when none).
    const std::vector<FilePart>& files(std::string_view name) const;

    const std::map<std::string, std::vector<std::string>, std::less<>>& all_values() const { return values_; }
    const std::map<std::string, std::vector<FilePart>, std::less<>>& all_files() const { return files_; }

private:
    friend class MultipartReader;
    std::map<std::string, std::vector<std::string>, std::less<>> values_;
    std::map<std::string, std::vector<FilePart>, std::less<>> files_;
};

// Why a multipart body could not be read.
enum class MultipartError {
    none,
    // The client's fault: the body is no multipart form as sent.
    not_multipart,    // the Content-Type is not multipart/form-data
    no_boundary,      // the Content-Type names no usable boundary
    truncated,        // the body ended before its final boundary
    bad_header,       // a part's header line is malformed
    bad_disposition,  // a part's Content-Disposition cannot be parsed
    // The client's fault: the form is larger than the reader takes.
    head_too_large,    // a part's headers beyond multipart_limits::kPartHeadBytes
    too_many_parts,    // more parts than multipart_limits::kParts
    values_too_large,  // values and names beyond multipart_limits::kValueBytes
    // Reading the body failed (the client went away, or the body source's own limit).
    body_unreadable,
    // The server's side.
    spool_full,  // all spool files together would go beyond the spool budget
    storage,     // a spool file could not be made or written
};

// The error is the client's: a body that is not a well-formed multipart form.
constexpr bool is_malformed(MultipartError e) {
    return e == MultipartError::not_multipart || e == MultipartError::no_boundary || e == MultipartError::truncated ||
           e == MultipartError::bad_header || e == MultipartError::bad_disposition;
}

// The error is the client's: a form larger than the reader's limits.
constexpr bool is_too_large(MultipartError e) {
    return e == MultipartError::head_too_large || e == MultipartError::too_many_parts ||
           e == MultipartError::values_too_large;
}

struct MultipartResult {
    MultipartForm form;  // empty when reading failed
    std::string error;   // the reader's error text; empty on success
    MultipartError kind = MultipartError::none;
    bool ok() const { return error.empty(); }
    bool spool_full() const { return kind == MultipartError::spool_full; }
};

// Reads a whole multipart/form-data body. content_type is the request's Content-Type
// header (it names the boundary). File content is held in memory while the file parts
// together stay within memory_budget bytes; a part that would go beyond it is spooled to
// a temporary file in spool_dir (the system's temporary folder when empty).
MultipartResult read_multipart(BodySource& body, std::string_view content_type, std::size_t memory_budget,
                               const std::filesystem::path& spool_dir = {});

// True when a Content-Type value names multipart/form-data (whatever its parameters).
bool is_multipart_form(std::string_view content_type);

}  // namespace http
