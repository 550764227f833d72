// Small real pictures for upload tests: the server decodes every upload.
#pragma once

#include <string>
#include <string_view>

namespace testing_support {

// A PNG `width` × `height` carrying `tag` in a text chunk: different tags give different
// files, tags of one length files of one size.
std::string test_png(std::string_view tag, int width = 8, int height = 6);

// A black colour picture `width` × `height` as libvips writes it for a file suffix with
// options: ".jpg[interlace]" (progressive JPEG), ".png[interlace]", ".avif". Black keeps
// even a huge picture small and quick to make (10,000 × 10,000 progressive: 587 KB).
std::string black_picture(int width, int height, const std::string& suffix);

}  // namespace testing_support
