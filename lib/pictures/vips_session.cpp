#include "pictures/vips_session.hpp"

#include <array>
#include <mutex>

namespace pictures::detail {

bool vips_ready() {
    static std::once_flag once;
    static bool ready = false;
    std::call_once(once, [] {
        if (VIPS_INIT("tarvo-site") != 0) return;
        vips_cache_set_max(0);        // each picture is seen once: caching only holds memory
        vips_concurrency_set(1);      // requests run side by side; one thread each is enough
        vips_block_untrusted_set(TRUE);
        // Decoders' warnings about damaged pictures would go to stderr; the failures that
        // matter come back as error texts.
        g_log_set_handler("VIPS", static_cast<GLogLevelFlags>(G_LOG_LEVEL_WARNING | G_LOG_LEVEL_MESSAGE | G_LOG_LEVEL_INFO | G_LOG_LEVEL_DEBUG),
                          [](const gchar*, GLogLevelFlags, const gchar*, gpointer) {}, nullptr);
        ready = true;
    });
    return ready;
}

std::string take_vips_error(std::string_view fallback) {
    char* copy = vips_error_buffer_copy();
    std::string text = copy ? copy : "";
    g_free(copy);
    while (!text.empty() && (text.back() == '\n' || text.back() == ' ')) text.pop_back();
    for (char& c : text) {
        if (c == '\n') c = ' ';
    }
    return text.empty() ? std::string(fallback) : text;
}

bool is_accepted_loader(std::string_view loader) {
    static constexpr std::array<std::string_view, 5> kFormats{"Jpeg", "Png", "Webp", "Nsgif", "Heif"};
    constexpr std::string_view kPrefix = "VipsForeignLoad";
    if (!loader.starts_with(kPrefix)) return false;
    loader.remove_prefix(kPrefix.size());
    for (std::string_view format : kFormats) {
        if (loader.starts_with(format)) {
            const std::string_view from = loader.substr(format.size());
            if (from == "Buffer" || from == "File") return true;
        }
    }
    return false;
}

void upright_size(VipsImage* header, int& width, int& height) {
    const bool swap = vips_image_get_orientation_swap(header);
    width = swap ? header->Ysize : header->Xsize;
    height = swap ? header->Xsize : header->Ysize;
}

}  // namespace pictures::detail
