#include "web/uploaded_pictures.hpp"

#include <fmt/format.h>

#include <cstdint>
#include <deque>
#include <functional>
#include <mutex>
#include <optional>
#include <string_view>

#include "web/reply.hpp"
#include "http/body.hpp"
#include "log/log.hpp"
#include "pictures/variants.hpp"

namespace web {

namespace {

// The whole content of an upload, from memory or its spool file.
http::ReadAllResult read_whole(const http::FilePart& part) { return http::read_all(*part.open(), SIZE_MAX); }

// Pictures the check decoded, waiting for their handler to store them, so that an upload is
// decoded once. The check and the store of one upload follow each other in one handler; a
// handler that stores nothing (a failure after the check) leaves its entry to be pushed out.
class CheckedPictures {
public:
    void put(std::string_view content, pictures::Derived derived) {
        std::lock_guard lock(mutex_);
        if (entries_.size() == kKept) entries_.pop_front();
        entries_.push_back({key_of(content), std::move(derived)});
    }
    std::optional<pictures::Derived> take(std::string_view content) {
        const Key key = key_of(content);
        std::lock_guard lock(mutex_);
        for (auto it = entries_.begin(); it != entries_.end(); ++it) {
            if (it->key != key) continue;
            pictures::Derived derived = std::move(it->derived);
            entries_.erase(it);
            return derived;
        }
        return std::nullopt;
    }

private:
    // A few handlers' worth: at most two pictures decode at once.
    static constexpr std::size_t kKept = 16;
    struct Key {
        std::size_t size = 0;
        std::size_t hash = 0;
        bool operator==(const Key&) const = default;
    };
    static Key key_of(std::string_view content) { return {content.size(), std::hash<std::string_view>{}(content)}; }
    struct Entry {
        Key key;
        pictures::Derived derived;
    };
    std::mutex mutex_;
    std::deque<Entry> entries_;
};

CheckedPictures checked_pictures;

// The upload's picture and variants, decoded inside a decoding slot. The check keeps what
// it decoded for the store (and gives back only the error); the store takes the check's.
enum class Decoding { check, store };
pictures::Derived decode_upload(const http::FilePart& part, Decoding decoding) {
    pictures::DecodeSlot slot;
    const http::ReadAllResult content = read_whole(part);
    pictures::Derived derived;
    if (!content.ok()) {
        derived.error = content.error;
        return derived;
    }
    if (decoding == Decoding::store) {
        if (auto checked = checked_pictures.take(content.data)) return std::move(*checked);
    }
    derived = pictures::derive(content.data);
    if (decoding == Decoding::check && derived.ok()) {
        checked_pictures.put(content.data, std::move(derived));
        return {};
    }
    return derived;
}

}  // namespace

std::optional<std::string> undecodable_picture(const FormInput& form) {
    for (const auto& [field, files] : form.multipart().all_files()) {
        for (const http::FilePart& file : files) {
            const pictures::Derived checked = decode_upload(file, Decoding::check);
            if (checked.ok()) continue;
            logging::out("❌ Refused upload {}: {}", file.file_name(), checked.error);
            if (checked.too_large) {
                return fmt::format("ไฟล์ \"{}\" เป็นรูปภาพขนาดใหญ่เกินกว่าที่ระบบเปิดได้ ({}×{} พิกเซล) "
                                   "กรุณาย่อขนาดรูปแล้วอัปโหลดอีกครั้ง",
                                   file.file_name(), checked.width, checked.height);
            }
            return fmt::format("ไฟล์ \"{}\" ไม่ใช่รูปภาพที่เปิดได้ หรือไฟล์เสียหาย (รับไฟล์ JPEG, PNG, WebP, GIF และ AVIF)",
                               file.file_name());
        }
    }
    return std::nullopt;
}

bool refuse_undecodable_pictures(const FormInput& form, http::Response& response) {
    auto refusal = undecodable_picture(form);
    if (refusal) plain_error(response, 400, *refusal);
    return refusal.has_value();
}

http::FilePart::CopyResult store_picture(const http::FilePart& part, const std::filesystem::path& target) {
    auto copied = part.copy_to(target);
    if (!copied.ok()) return copied;
    const pictures::Derived derived = decode_upload(part, Decoding::store);
    const std::string error = derived.ok() ? pictures::write_variants(target, derived) : derived.error;
    if (!error.empty()) logging::out("❌ No variants of {}: {}", target.string(), error);
    return copied;
}

}  // namespace web
