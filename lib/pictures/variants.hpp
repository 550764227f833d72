// The variants of a picture that pages offer instead of the stored original: WebP at a few
// widths, beside the original as "NAME.480w.webp". The original stays as uploaded.
//
//   pictures::Derived d = pictures::derive(bytes);       // decodes the whole picture
//   if (!d.ok()) return refuse(d.error);                   // not a picture we take
//   store(original); pictures::write_variants(original, d);
#pragma once

#include <array>
#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

namespace pictures {

// Widths the variants are made at, narrowest first; a picture narrower than one of them
// gets a variant at its own width instead of the wider ones.
inline constexpr std::array<int, 3> kVariantWidths{480, 960, 1440};

// The widths a picture `width` pixels wide gets variants at.
std::vector<int> variant_widths(int width);

// "a b.png" at 480 -> "a b.png.480w.webp".
std::string variant_name(std::string_view file_name, int width);

// True for a name variant_name() makes: it ends in ".<digits>w.webp".
bool is_variant_name(std::string_view file_name);

struct Variant {
    int width = 0;
    std::string webp;
};

// The memory that the pictures decoded at once may take together, their decoders' and
// variants' work as told from their headers (pictures/decode_memory.hpp): a picture waits
// until its share fits, and one that alone would take more is refused. What the largest
// pictures of common cameras and phones take fits (a 24 Mpx HEIC photo about 240 MiB, a
// progressive JPEG of 24 Mpx 120 MiB, a baseline JPEG of 100 Mpx 55 MiB).
inline constexpr std::uint64_t kDecodeMemoryBudget = 256ULL * 1024 * 1024;

struct Derived {
    int width = 0, height = 0;  // of the original, upright as shown
    std::vector<Variant> variants;
    std::string error;  // why the content is not taken as a picture; empty when it is
    // The picture was refused for its size (its pixels, or the memory its decoding would
    // take), not for its content: a smaller copy of it would be taken.
    bool too_large = false;
    bool ok() const { return error.empty(); }
};

// One of the two places where pictures are decoded at once (derive() takes one). A caller
// that holds a picture's bytes in memory only to decode them reads them inside a slot, so
// a burst of uploads waits before it reads rather than holding every file in memory while
// it waits. derive() inside a slot uses it.
class DecodeSlot {
public:
    DecodeSlot();
    ~DecodeSlot();
    DecodeSlot(const DecodeSlot&) = delete;
    DecodeSlot& operator=(const DecodeSlot&) = delete;
};

// Decodes the content as JPEG, PNG, WebP, GIF or HEIF/AVIF (other formats are refused:
// their decoders are not meant for content from outside) and makes its variants. A
// truncated or damaged picture is refused, and so is one whose decoding would take more
// than `most_bytes` of memory (at most the budget). At most two run at once, and together
// within kDecodeMemoryBudget; more wait (DecodeSlot).
Derived derive(std::string_view content, std::uint64_t most_bytes = kDecodeMemoryBudget);

// Writes `content` to a temporary file beside `target` and renames it into place, so a
// reader sees the old file or the new one, never a part. Returns the failure's text, empty
// on success.
std::string write_file(const std::filesystem::path& target, std::string_view content);

// Writes the variants beside `original`, each through a temporary file renamed into
// place, and removes variants of other widths left by an earlier picture of that name.
// Returns the failure's text, empty on success.
std::string write_variants(const std::filesystem::path& original, const Derived& derived);

// The widths of the variants beside `original` (a picture `width` pixels wide) that are
// not older than it: a variant older than the picture belongs to one it replaced.
std::vector<int> current_variants(const std::filesystem::path& original, int width);

// What make_missing_variants() did.
struct FolderReport {
    int made = 0;        // pictures whose variants were made now
    int current = 0;     // pictures whose variants were all there
    int not_pictures = 0;
    std::vector<std::string> failures;  // "file: why"
};

// Makes the variants that pictures in `folder` and its subfolders lack (pictures stored
// before variants were made, or copied in by hand).
FolderReport make_missing_variants(const std::filesystem::path& folder);

}  // namespace pictures
