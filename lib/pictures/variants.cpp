#include "pictures/variants.hpp"

#include <vips/vips.h>

#include <fmt/format.h>
#include <unistd.h>

#include <array>
#include <atomic>
#include <condition_variable>
#include <deque>
#include <future>
#include <mutex>
#include <thread>
#include <algorithm>
#include <chrono>
#include <cmath>
#include <fstream>
#include <memory>
#include <semaphore>
#include <system_error>

#include "pictures/decode_memory.hpp"
#include "pictures/vips_session.hpp"
#include "threads/budget.hpp"
#include "threads/signal_free_thread.hpp"

namespace pictures {

namespace {

// A picture larger than this is refused before it is decoded: the work and memory grow
// with it and no page shows it larger than a screen.
constexpr long long kMaxPixels = 100'000'000;
constexpr int kWebpQuality = 75;
// The longest side a WebP picture may have: a variant taller than this cannot be made.
constexpr int kWebpMaxDimension = 16383;
constexpr std::uint64_t kMiB = 1024 * 1024;
// Decoding a large picture takes memory; a burst of uploads waits here instead.
std::counting_semaphore<2> derive_slots{2};
// What the pictures being decoded may take together.
threads::Budget decode_memory{kDecodeMemoryBudget};
// Slots held by this thread: a derive() inside a DecodeSlot uses the caller's.
thread_local int held_slots = 0;

using detail::Image;

struct GFree {
    void operator()(void* p) const { g_free(p); }
};

// The picture `width` pixels wide (or narrower when it is already), upright, in sRGB.
Image thumbnail(std::string_view content, int width, std::string& error) {
    VipsImage* out = nullptr;
    if (vips_thumbnail_buffer(const_cast<char*>(content.data()), content.size(), &out, width, "height",
                              VIPS_MAX_COORD, "size", VIPS_SIZE_DOWN, "option_string", "fail_on=error", nullptr) != 0) {
        error = detail::take_vips_error("the picture cannot be decoded");
        return nullptr;
    }
    return Image(out);
}

// A picture already decoded and upright, `width` pixels wide.
Image shrink(VipsImage* image, int width, std::string& error) {
    VipsImage* out = nullptr;
    if (vips_thumbnail_image(image, &out, width, "height", VIPS_MAX_COORD, "size", VIPS_SIZE_DOWN, "no_rotate", TRUE,
                             nullptr) != 0) {
        error = detail::take_vips_error("the picture cannot be shrunk");
        return nullptr;
    }
    return Image(out);
}

std::string encode_webp(VipsImage* image, std::string& error) {
    void* buffer = nullptr;
    std::size_t length = 0;
    if (vips_webpsave_buffer(image, &buffer, &length, "Q", kWebpQuality, "strip", TRUE, nullptr) != 0) {
        error = detail::take_vips_error("the picture cannot be encoded as WebP");
        return {};
    }
    std::unique_ptr<void, GFree> owned(buffer);
    return std::string(static_cast<const char*>(buffer), length);
}

// The picture's header and the name of its loader; the error text when it is no picture
// we take.
std::string read_header(std::string_view content, Image& header, std::string& loader) {
    const char* found = vips_foreign_find_load_buffer(content.data(), content.size());
    if (!found || !detail::is_accepted_loader(found)) {
        detail::take_vips_error("");
        return "not a JPEG, PNG, WebP, GIF or AVIF picture";
    }
    loader = found;
    header.reset(vips_image_new_from_buffer(content.data(), content.size(), "", nullptr));
    if (!header) return detail::take_vips_error("the picture cannot be read");
    return {};
}

// The picture's size upright, from its header; the error text when it is no picture we take.
std::string read_size(std::string_view content, int& width, int& height) {
    Image header;
    std::string loader;
    if (std::string error = read_header(content, header, loader); !error.empty()) return error;
    detail::upright_size(header.get(), width, height);
    return {};
}

Derived& refuse_size(Derived& d, std::string error) {
    d.error = std::move(error);
    d.too_large = true;
    return d;
}

Derived derive_now(std::string_view content, std::uint64_t most_bytes) {
    Derived d;
    if (!detail::vips_ready()) return d.error = "the picture library cannot start", d;
    Image header;
    std::string loader;
    if (d.error = read_header(content, header, loader); !d.ok()) return d;
    detail::upright_size(header.get(), d.width, d.height);
    if (static_cast<long long>(d.width) * d.height > kMaxPixels) {
        return refuse_size(d, fmt::format("the picture is too large ({}×{} pixels)", d.width, d.height));
    }
    const std::vector<int> widths = variant_widths(d.width);
    if (widths.empty()) return d.error = "the picture has no size", d;
    const int variant_height =
        std::max(1, static_cast<int>(std::lround(static_cast<double>(d.height) * widths.back() / d.width)));
    if (variant_height > kWebpMaxDimension) {
        return refuse_size(d, fmt::format("the picture is too tall for its variants ({}×{} pixels)", d.width, d.height));
    }
    // What the decoding takes is known from the header, before any of it is spent.
    const std::uint64_t needed = detail::decode_bytes(header.get(), loader, content, widths.back(), variant_height);
    header.reset();
    if (needed > std::min(most_bytes, kDecodeMemoryBudget)) {
        return refuse_size(d, fmt::format("decoding the picture ({}×{} pixels) would take about {} MiB, more than "
                                          "the {} MiB allowed",
                                          d.width, d.height, (needed + kMiB - 1) / kMiB,
                                          std::min(most_bytes, kDecodeMemoryBudget) / kMiB));
    }
    const threads::Budget::Part memory = decode_memory.take(needed);
    // The widest variant decodes the picture once (shrinking while it loads where the
    // format allows); the narrower ones are made from its pixels, kept in memory.
    Image widest = thumbnail(content, widths.back(), d.error);
    if (!widest) return d;
    Image held(vips_image_copy_memory(widest.get()));
    if (!held) return d.error = detail::take_vips_error("the picture cannot be decoded"), d;
    for (int width : widths) {
        Image smaller;
        if (width != widths.back() && !(smaller = shrink(held.get(), width, d.error))) return d;
        std::string webp = encode_webp(smaller ? smaller.get() : held.get(), d.error);
        if (!d.ok()) return d;
        d.variants.push_back({width, std::move(webp)});
    }
    return d;
}

}  // namespace

std::vector<int> variant_widths(int width) {
    std::vector<int> widths;
    for (int w : kVariantWidths) {
        if (w < width) widths.push_back(w);
    }
    if (width > 0 && width <= kVariantWidths.back()) widths.push_back(width);
    return widths;
}

std::string variant_name(std::string_view file_name, int width) { return fmt::format("{}.{}w.webp", file_name, width); }

DecodeSlot::DecodeSlot() {
    if (held_slots++ == 0) derive_slots.acquire();
}

DecodeSlot::~DecodeSlot() {
    if (--held_slots == 0) derive_slots.release();
}

bool is_variant_name(std::string_view name) {
    constexpr std::string_view kEnd = "w.webp";
    if (!name.ends_with(kEnd)) return false;
    name.remove_suffix(kEnd.size());
    std::size_t digits = 0;
    while (digits < name.size() && name[name.size() - 1 - digits] >= '0' && name[name.size() - 1 - digits] <= '9') ++digits;
    return digits > 0 && digits < name.size() && name[name.size() - 1 - digits] == '.';
}

namespace {

// Pictures are decoded on two threads of their own, not on the request threads: the memory
// the decoders free then stays in those two threads' heaps, where the next picture uses it
// again, instead of in the heap of every request thread that once decoded a picture (a
// burst of uploads left over 100 MiB spread that way).
class Decoders {
public:
    Decoders() {
        for (std::thread& t : threads_) t = threads::start_signal_free("tarvo-decode", [this] { run(); });
    }
    Derived derive(std::string_view content, std::uint64_t most_bytes) {
        std::packaged_task<Derived()> job([content, most_bytes] { return derive_now(content, most_bytes); });
        std::future<Derived> done = job.get_future();
        {
            std::lock_guard lock(mutex_);
            jobs_.push_back(std::move(job));
        }
        wake_.notify_one();
        return done.get();
    }

private:
    void run() {
        for (;;) {
            std::packaged_task<Derived()> job;
            {
                std::unique_lock lock(mutex_);
                wake_.wait(lock, [this] { return !jobs_.empty(); });
                job = std::move(jobs_.front());
                jobs_.pop_front();
            }
            job();
        }
    }

    std::mutex mutex_;
    std::condition_variable wake_;
    std::deque<std::packaged_task<Derived()>> jobs_;
    std::array<std::thread, 2> threads_;
};

}  // namespace

Derived derive(std::string_view content, std::uint64_t most_bytes) {
    DecodeSlot slot;
    // Made on first use and kept to the end of the process: its threads wait for work.
    static Decoders* const decoders = new Decoders;
    return decoders->derive(content, most_bytes);
}

// File times of two files written in turn need not be in order: the kernel may stamp a
// file with a clock tick that is older than the other file's fine-grained time. Variants
// written within this much before their picture count as made from it.
constexpr std::chrono::milliseconds kTimestampSlack{100};

std::vector<int> current_variants(const std::filesystem::path& original, int width) {
    std::vector<int> widths;
    std::error_code ec;
    const auto modified = std::filesystem::last_write_time(original, ec);
    if (ec) return widths;
    const std::string name = original.filename().string();
    for (int w : variant_widths(width)) {
        const auto made = std::filesystem::last_write_time(original.parent_path() / variant_name(name, w), ec);
        if (!ec && made >= modified - kTimestampSlack) widths.push_back(w);
    }
    return widths;
}

FolderReport make_missing_variants(const std::filesystem::path& folder) {
    FolderReport report;
    std::error_code ec;
    for (auto it = std::filesystem::recursive_directory_iterator(folder, ec);
         !ec && it != std::filesystem::recursive_directory_iterator(); it.increment(ec)) {
        const std::filesystem::path file = it->path();
        const std::string name = file.filename().string();
        if (!it->is_regular_file() || name.starts_with('.') || is_variant_name(name)) continue;
        std::ifstream in(file, std::ios::binary);
        const std::string content((std::istreambuf_iterator<char>(in)), {});
        // The header tells the size, and so which variants there should be.
        int width = 0, height = 0;
        if (!detail::vips_ready() || !read_size(content, width, height).empty()) {
            ++report.not_pictures;
            continue;
        }
        if (current_variants(file, width) == variant_widths(width)) {
            ++report.current;
            continue;
        }
        Derived derived = derive(content);
        std::string failed = derived.ok() ? write_variants(file, derived) : derived.error;
        if (failed.empty()) {
            ++report.made;
        } else {
            report.failures.push_back(fmt::format("{}: {}", file.string(), failed));
        }
    }
    if (ec) report.failures.push_back(fmt::format("{}: {}", folder.string(), ec.message()));
    return report;
}

std::string write_file(const std::filesystem::path& target, std::string_view content) {
    static std::atomic<unsigned> counter{0};
    const std::filesystem::path temporary = target.parent_path() / fmt::format(
        ".{}.{}-{}.tmp", target.filename().string(), ::getpid(), counter++);
    {
        std::ofstream out(temporary, std::ios::binary | std::ios::trunc);
        out.write(content.data(), static_cast<std::streamsize>(content.size()));
        out.close();
        if (!out) {
            std::error_code ignored;
            std::filesystem::remove(temporary, ignored);
            return fmt::format("cannot write {}", temporary.string());
        }
    }
    std::error_code ec;
    std::filesystem::rename(temporary, target, ec);
    if (ec) {
        std::filesystem::remove(temporary, ec);
        return fmt::format("cannot rename to {}: {}", target.string(), ec.message());
    }
    return {};
}

std::string write_variants(const std::filesystem::path& original, const Derived& derived) {
    const std::string name = original.filename().string();
    const std::filesystem::path folder = original.parent_path();
    for (const Variant& v : derived.variants) {
        std::string error = write_file(folder / variant_name(name, v.width), v.webp);
        if (!error.empty()) return error;
    }
    for (int width : kVariantWidths) {
        bool made = false;
        for (const Variant& v : derived.variants) made = made || v.width == width;
        std::error_code ignored;
        if (!made) std::filesystem::remove(folder / variant_name(name, width), ignored);
    }
    return {};
}

}  // namespace pictures
