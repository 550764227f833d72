// Small real pictures for upload tests: the server decodes every upload.
#pragma once

#include <string>
#include <string_view>

namespace testing_support {

// A PNG `width` × `height` carrying `tag` in a text chunk: different tags give different
// files, tags of one length files of one size.
std::string test_png(std::string_view tag, int width = 8, int height = 6);

}  // namespace testing_support
