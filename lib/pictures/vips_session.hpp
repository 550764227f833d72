// libvips for this process (started once, with its operation cache off, one worker
// thread per operation and the decoders that are not meant for outside content blocked),
// and what the picture code shares about its images.
#pragma once

#include <vips/vips.h>

#include <memory>
#include <string>
#include <string_view>

namespace pictures::detail {

struct ImageUnref {
    void operator()(VipsImage* image) const { g_object_unref(image); }
};
using Image = std::unique_ptr<VipsImage, ImageUnref>;

// Starts libvips on first use; false when it cannot start.
bool vips_ready();

// libvips' error text since the last call, cleared; `fallback` when there is none.
std::string take_vips_error(std::string_view fallback);

// Decoders whose pictures are taken: JPEG, PNG, WebP, GIF, HEIF/AVIF. `loader` is the
// loader class libvips finds for the content ("VipsForeignLoadPngBuffer", ...).
bool is_accepted_loader(std::string_view loader);

// The picture's width and height as it is shown: an orientation tag that turns it swaps them.
void upright_size(VipsImage* header, int& width, int& height);

}  // namespace pictures::detail
