// The shared reading of the promotion and news editing forms.
#include "promotions/content_form.hpp"

#include <charconv>

#include "text/text.hpp"
#include "text/utf8.hpp"
#include "web/reply.hpp"
#include "web/uploaded_pictures.hpp"

namespace promotions {

web::Chain content_form(std::function<void(const web::Call&, const web::FormInput&)> fn) {
    return web::form(
        [fn = std::move(fn)](const web::Call& call, const web::FormInput& form) {
            // The checks run in this order, and fn is called only when all three pass, so the
            // editing handlers need not repeat them. Bad names and undecodable pictures end the
            // request by exception, bad UTF-8 by an outcome message.
            if (!web::names_are_clean(form)) throw http::Refusal(400, std::string(web::kUncleanName));
            if (!web::values_are_utf8(form)) return web::outcome(call.response, false, web::kNotUtf8);
            if (auto refused = web::undecodable_picture(form)) throw http::Refusal(400, std::move(*refused));
            fn(call, form);
        },
        {web::kContentUploadBudget, web::FormBody::multipart});
}

// The result refers into input and must not outlive it. If both field names were sent, the one
// without brackets wins.
const std::vector<http::FilePart>& content_pictures(const web::FormInput& input) {
    const auto& pictures = input.files("PN_IMAGES");
    return pictures.empty() ? input.files("PN_IMAGES[]") : pictures;
}

std::string news_title(std::string_view sent) {
    // The limit counts bytes of the joined line, not characters; a Thai letter takes three in
    // UTF-8.
    return std::string(text::utf8_prefix(text::one_line(sent), kNewsTitleBytes));
}

// Returns 0 for whatever is not wholly a number that fits: "", "12a" or an overflow. "+5" gives 5
// and "-5" gives -5, so callers can still get a negative id.
std::int64_t form_entry_id(std::string_view sent) {
    std::string_view digits = sent;
    // from_chars takes a "-" but not a "+"; "+-5" is no number.
    if (digits.starts_with('+')) {
        digits.remove_prefix(1);
        if (digits.starts_with('-')) return 0;
    }
    std::int64_t id = 0;
    auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), id);
    if (error != std::errc() || end != digits.data() + digits.size()) return 0;
    return id;
}

}  // namespace promotions
