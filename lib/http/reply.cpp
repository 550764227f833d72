// Plain-text errors and redirects, the replies every part of the server shares.
#include "http/reply.hpp"

#include "http/url.hpp"

namespace http {

namespace {

// Works in a single pass, so the ampersand of an entity it adds is not escaped again. Both quote
// characters are covered because redirect puts the result inside a quoted href.
std::string html_escape(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (char c : text) {
        switch (c) {
            case '&': out += "&amp;"; break;
            case '<': out += "&lt;"; break;
            case '>': out += "&gt;"; break;
            case '"': out += "&#34;"; break;
            case '\'': out += "&#39;"; break;
            default: out.push_back(c);
        }
    }
    return out;
}

// A colon counts only when all before it is a letter followed by letters, digits, "+", "-" or ".".
// So "mailto:x" has a scheme, while "a/b:c", "1x:y" and ":x" have none.
bool has_scheme(std::string_view location) {
    std::size_t colon = location.find(':');
    if (colon == std::string_view::npos || colon == 0) return false;
    for (std::size_t i = 0; i < colon; ++i) {
        char c = location[i];
        bool ok = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') ||
                  (i > 0 && ((c >= '0' && c <= '9') || c == '+' || c == '-' || c == '.'));
        if (!ok) return false;
    }
    return true;
}

// A relative target ("index.html", "../x/") is resolved against the request's path, so
// every Location the server sends is absolute and means the same to every client.
std::string resolve_location(const Request& request, std::string_view location) {
    if (location.empty() || location.front() == '/' || has_scheme(location)) return std::string(location);
    // The query or fragment is cut off first and put back untouched at the end, so dots and
    // slashes in it, as in "../x?next=/a/../b", never reach clean_path.
    std::size_t split = location.find_first_of("?#");
    std::string_view path_part = location.substr(0, split);
    std::string_view rest = split == std::string_view::npos ? std::string_view{} : location.substr(split);
    std::string_view base = request.raw_path.empty() ? std::string_view("/") : std::string_view(request.raw_path);
    // Keeps the base up to and including its last slash: "/docs/a/page" with "../x" gives
    // "/docs/a/../x". With no slash in the base, npos + 1 wraps to 0 and the prefix is empty.
    std::string joined(base.substr(0, base.rfind('/') + 1));
    joined.append(path_part);
    // "." and ".." at the end name folders: keep the slash that says so.
    if (path_part == "." || path_part == ".." || path_part.ends_with("/.") || path_part.ends_with("/.."))
        joined.push_back('/');
    // A bare query or fragment keeps the whole request path: "?page=2" on "/list" gives
    // "/list?page=2". The joined form would have lost "list".
    std::string out = path_part.empty() ? std::string(base) : clean_path(joined);
    out.append(rest);
    return out;
}

}  // namespace

// A status not listed gives an empty phrase, which leaves the link text in redirect empty. The
// views point at string literals, so they stay valid for good.
std::string_view reason_phrase(int status) {
    switch (status) {
        case 100: return "Continue";
        case 101: return "Switching Protocols";
        case 200: return "OK";
        case 201: return "Created";
        case 202: return "Accepted";
        case 204: return "No Content";
        case 206: return "Partial Content";
        case 301: return "Moved Permanently";
        case 302: return "Found";
        case 303: return "See Other";
        case 304: return "Not Modified";
        case 307: return "Temporary Redirect";
        case 308: return "Permanent Redirect";
        case 400: return "Bad Request";
        case 401: return "Unauthorized";
        case 403: return "Forbidden";
        case 404: return "Not Found";
        case 405: return "Method Not Allowed";
        case 406: return "Not Acceptable";
        case 408: return "Request Timeout";
        case 409: return "Conflict";
        case 410: return "Gone";
        case 411: return "Length Required";
        case 412: return "Precondition Failed";
        case 413: return "Request Entity Too Large";
        case 414: return "Request URI Too Long";
        case 415: return "Unsupported Media Type";
        case 416: return "Requested Range Not Satisfiable";
        case 417: return "Expectation Failed";
        case 429: return "Too Many Requests";
        case 431: return "Request Header Fields Too Large";
        case 500: return "Internal Server Error";
        case 501: return "Not Implemented";
        case 502: return "Bad Gateway";
        case 503: return "Service Unavailable";
        case 504: return "Gateway Timeout";
        case 505: return "HTTP Version Not Supported";
        default: return "";
    }
}

// The text is read only after the headers have changed, so it must not be a view into a header
// value replaced or removed here. Headers not named here stay as they were.
void plain_error(Response& response, int status, std::string_view text) {
    response.status = status;
    response.file.reset();
    response.head_fields.reset();
    // A length set for an earlier body would no longer match the new one, which is the text plus a
    // newline.
    response.headers.remove("Content-Length");
    response.headers.set("Content-Type", "text/plain; charset=utf-8");
    // Tells browsers to keep to text/plain, so markup inside the text is not taken for a page.
    response.headers.set("X-Content-Type-Options", "nosniff");
    response.body.assign(text);
    response.body.push_back('\n');
}

void redirect(const Request& request, Response& response, int status, std::string_view location) {
    // Resolved into a string of its own before the response is touched, so location may even view
    // into the response's old headers or body.
    std::string target = resolve_location(request, location);
    response.status = status;
    response.file.reset();
    response.head_fields.reset();
    response.headers.remove("Content-Length");
    response.headers.set("Location", target);
    response.headers.set("Content-Type", "text/html; charset=utf-8");
    // Only the link is escaped: for "/a?x=1&y=2" the href holds "&amp;" while the Location header
    // keeps the plain "&".
    response.body = "<a href=\"" + html_escape(target) + "\">" + std::string(reason_phrase(status)) + "</a>.\n";
}

}  // namespace http
