// File names of uploaded promotion and news pictures: the uploaded name reduced to its
// last element, the time stamp and position in front, and the 100-byte limit of news
// pictures.
#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace promotions {

// The longest name a news picture gets when its uploaded name is not extremely long.
inline constexpr std::size_t kNewsPictureNameBytes = 100;
// How much of the uploaded name is kept when even the extension leaves no room.
inline constexpr std::size_t kFallbackNameBytes = 5;

// The uploaded name without folders: everything up to and including the last "/" or "\"
// is dropped, so a name can never lead out of the picture folder.
std::string_view uploaded_name(std::string_view client_name);

// From the last "." to the end, the dot included; empty when there is no ".".
std::string_view extension_of(std::string_view name);

std::int64_t unix_nanos(std::chrono::system_clock::time_point t);
std::int64_t unix_seconds(std::chrono::system_clock::time_point t);

// "%d_%d_%s": time stamp, position among the uploaded files (from 0), uploaded name;
// never shortened.
std::string promotion_save_picture_name(std::int64_t nanos, std::size_t position, std::string_view client_name);

// "news_%d_%d_" with time stamp and position, then the uploaded name, kept within
// kNewsPictureNameBytes where the extension leaves room for it.
std::string news_save_picture_name(std::int64_t nanos, std::size_t position, std::string_view client_name);

// "news_upd_%d_%d_" with time stamp and slot (1 to 4), then the uploaded name, shortened
// like the news save's, except that a room of 0 bytes counts as none.
std::string news_update_picture_name(std::int64_t nanos, int slot, std::string_view client_name);

// "promo_%s_%d%s": the entry id as sent, Unix seconds and the uploaded name's extension,
// with every character that could leave the folder or upset a file system replaced by "_".
std::string promotion_upload_picture_name(std::string_view id, std::int64_t seconds, std::string_view client_name);

// The prefix followed by the name, shortened to kNewsPictureNameBytes when longer: the
// name's first bytes (as many as the prefix and the extension leave, never cutting a
// UTF-8 character in two), then its extension. When that room is below min_room, the
// name's first kFallbackNameBytes bytes and the extension follow the prefix instead.
std::string shortened_picture_name(std::string_view prefix, std::string_view name, std::ptrdiff_t min_room);

}  // namespace promotions
