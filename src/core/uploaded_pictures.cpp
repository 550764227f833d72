/*
 * Checks uploaded pictures and stores them with their variants. The check goes through every file
 * of the form and stops at the first bad one, writing nothing to the target; storing handles one
 * file and does not repeat the refusal, so callers run the check first.
 */
#include "core/uploaded_pictures.hpp"

#include <fmt/format.h>

#include <cstdint>

#include "core/reply.hpp"
#include "http/body.hpp"
#include "log/log.hpp"
#include "pictures/variants.hpp"

namespace core {

namespace {

// The whole content of an upload, from memory or its spool file.
http::ReadAllResult read_whole(const http::FilePart& part) { return http::read_all(*part.open(), SIZE_MAX); }

}  // namespace

std::optional<std::string> undecodable_picture(const FormInput& form) {
    for (const auto& [field, files] : form.multipart().all_files()) {
        for (const http::FilePart& file : files) {
            std::string error;
            {
                // The block bounds the slot: the file's whole content is read inside it and freed
                // before it is given back, and only the error text outlives it.
                pictures::DecodeSlot slot;
                const http::ReadAllResult content = read_whole(file);
                // A file that cannot be read is refused like one that does not decode; the log
                // tells them apart.
                error = content.ok() ? pictures::problem(content.data) : content.error;
            }
            if (error.empty()) continue;
            logging::out("❌ Refused upload {}: {}", file.file_name(), error);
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
    // The original comes first: if copying fails, no variant is made.
    if (!copied.ok()) return copied;
    pictures::Derived derived;
    {
        pictures::DecodeSlot slot;
        const http::ReadAllResult content = read_whole(part);
        if (content.ok()) derived = pictures::derive(content.data);
        else derived.error = content.error;
    }
    const std::string error = derived.ok() ? pictures::write_variants(target, derived) : derived.error;
    // Only logged, so the caller still gets the successful copy.
    if (!error.empty()) logging::out("❌ No variants of {}: {}", target.string(), error);
    return copied;
}

}  // namespace core
