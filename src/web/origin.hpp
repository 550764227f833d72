// Where a request comes from: the origin a browser names in Origin (or, without it, in
// Referer), checked against this site's own origin. A page of another origin, even on
// the same host, must not change data with the cookie of a logged-in staff member.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "http/request.hpp"

namespace web {

// "scheme://host[:port]" in lower case without a default port, from an origin or a URL;
// nothing when the text is no http or https address ("null" among them).
std::optional<std::string> origin_of(std::string_view url);

// The site's own origins as SITE_ORIGIN gives them (comma-separated); nothing when a
// part is no origin (a path, another scheme).
std::optional<std::vector<std::string>> parse_site_origins(std::string_view setting);

// True when the request names no origin (no Origin, no Referer: not a browser's
// cross-origin request), or names one of `own`, or, when `own` is empty, an origin whose
// host and port are the request's Host.
bool from_own_origin(const http::Request& request, const std::vector<std::string>& own);

// The origin the site's absolute addresses (canonical links, the sitemap, pictures shared
// in chat apps) are written with: the first of `own`, or without one, "http://" and the
// request's Host when that is a plain host name or address with an optional port, else
// "http://localhost".
std::string public_origin(const http::Request& request, const std::vector<std::string>& own);

}  // namespace web
