// Origins compared as browsers write them, default ports left out.
#include "web/origin.hpp"

#include <algorithm>
#include <cctype>

namespace web {
namespace {

std::string lower(std::string_view text) {
    std::string out(text);
    // std::tolower is undefined for negative values other than EOF, hence the cast to unsigned
    // char.
    for (char& c : out) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return out;
}

// "host:80" for http and "host:443" for https are "host".
std::string without_default_port(std::string_view scheme, std::string host) {
    const std::string_view port = scheme == "https" ? ":443" : ":80";
    // The port goes only with its own scheme: "shop.example:443" loses it under https and keeps it
    // under http. The size test leaves a host that is nothing but ":80" as it is, so the result is
    // never emptied here.
    if (host.size() > port.size() && host.ends_with(port)) host.resize(host.size() - port.size());
    return host;
}

}  // namespace

std::optional<std::string> origin_of(std::string_view url) {
    const std::size_t scheme_end = url.find("://");
    if (scheme_end == std::string_view::npos) return std::nullopt;
    const std::string scheme = lower(url.substr(0, scheme_end));
    if (scheme != "http" && scheme != "https") return std::nullopt;
    std::string_view rest = url.substr(scheme_end + 3);
    std::string_view host = rest.substr(0, rest.find_first_of("/?#"));
    if (host.find('@') != std::string_view::npos) host = host.substr(host.rfind('@') + 1);  // user info
    if (host.empty()) return std::nullopt;
    return scheme + "://" + without_default_port(scheme, lower(host));
}

std::optional<std::vector<std::string>> parse_site_origins(std::string_view setting) {
    std::vector<std::string> out;
    while (!setting.empty()) {
        const std::size_t comma = setting.find(',');
        std::string_view part = setting.substr(0, comma);
        // Moves past the comma before the part is examined, so skipping an empty part still makes
        // progress.
        setting = comma == std::string_view::npos ? std::string_view() : setting.substr(comma + 1);
        while (!part.empty() && part.front() == ' ') part.remove_prefix(1);
        while (!part.empty() && (part.back() == ' ' || part.back() == '/')) part.remove_suffix(1);
        if (part.empty()) continue;
        auto origin = origin_of(part);
        // An origin has nothing after the host: "https://shop.example/path" is refused.
        if (!origin || part.substr(part.find("://") + 3).find_first_of("/?#") != std::string_view::npos) {
            return std::nullopt;
        }
        out.push_back(*origin);
    }
    return out;
}

bool from_own_origin(const http::Request& request, const std::vector<std::string>& own) {
    std::string_view named = request.header("Origin");
    // Referer counts only when Origin is missing or empty. An Origin of "null" is not empty, so it
    // fails in origin_of and the answer is false without a look at Referer.
    if (named.empty()) named = request.header("Referer");
    if (named.empty()) return true;
    const auto origin = origin_of(named);
    if (!origin) return false;
    // Whole strings are compared, scheme included, so own must hold origins in the form origin_of
    // writes.
    if (!own.empty()) return std::find(own.begin(), own.end(), *origin) != own.end();
    const std::string scheme = origin->substr(0, origin->find("://"));
    const std::string host = without_default_port(scheme, lower(request.header("Host")));
    return !host.empty() && origin->substr(origin->find("://") + 3) == host;
}

std::string public_origin(const http::Request& request, const std::vector<std::string>& own) {
    if (!own.empty()) return own.front();
    const std::string host = lower(request.header("Host"));
    // The Host text goes into addresses, so a character outside this set, such as a slash or a
    // quote, or a length over 255 brings "localhost" instead. Upper case needs no entry because
    // host is already lowered.
    const bool plain = !host.empty() && host.size() <= 255 && std::all_of(host.begin(), host.end(), [](char c) {
        return (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '.' || c == '-' || c == ':' || c == '[' ||
               c == ']';
    });
    return "http://" + (plain ? host : std::string("localhost"));
}

}  // namespace web
