/*
 * Performs one blocking GET with libcurl and turns the outcome into a status and body, or an error
 * text. get() makes a fresh handle per call and gives libcurl a Transfer on its own stack, which
 * the two callbacks share: one collects the body up to the size limit, the other polls the cancel
 * flag.
 */
#include "web_fetch/fetch.hpp"

#include <curl/curl.h>

#include <memory>
#include <mutex>

namespace web_fetch {
namespace {

constexpr long kMaxRedirects = 3;

struct Transfer {
    const Limits& limits;
    std::string body;
    bool too_long = false;
};

size_t take(char* data, size_t size, size_t count, void* user) {
    auto& transfer = *static_cast<Transfer*>(user);
    const size_t bytes = size * count;
    // Tested before appending, so body never grows past max_bytes; a body of exactly max_bytes
    // passes.
    if (transfer.body.size() + bytes > transfer.limits.max_bytes) {
        transfer.too_long = true;
        return 0;  // libcurl ends the transfer with a write error
    }
    transfer.body.append(data, bytes);
    return bytes;
}

// A non-zero return makes libcurl abort the transfer; without a cancel flag the result is 0.
int progress(void* user, curl_off_t, curl_off_t, curl_off_t, curl_off_t) {
    const auto& transfer = *static_cast<Transfer*>(user);
    return transfer.limits.cancel && transfer.limits.cancel->load() ? 1 : 0;
}

}  // namespace

Fetched get(const std::string& url, const Limits& limits) {
    static std::once_flag started;
    std::call_once(started, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });

    std::unique_ptr<CURL, decltype(&curl_easy_cleanup)> curl(curl_easy_init(), curl_easy_cleanup);
    Fetched fetched;
    if (!curl) {
        fetched.error = "cannot start a transfer";
        return fetched;
    }
    Transfer transfer{limits, {}, false};
    char message[CURL_ERROR_SIZE] = {};
    CURL* c = curl.get();
    curl_easy_setopt(c, CURLOPT_URL, url.c_str());
    curl_easy_setopt(c, CURLOPT_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(c, CURLOPT_REDIR_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(c, CURLOPT_FOLLOWLOCATION, 1L);
    curl_easy_setopt(c, CURLOPT_MAXREDIRS, kMaxRedirects);
    curl_easy_setopt(c, CURLOPT_CONNECTTIMEOUT, static_cast<long>(limits.connect.count()));
    curl_easy_setopt(c, CURLOPT_TIMEOUT, static_cast<long>(limits.total.count()));
    curl_easy_setopt(c, CURLOPT_NOSIGNAL, 1L);  // worker threads: no SIGALRM for name lookups
    curl_easy_setopt(c, CURLOPT_USERAGENT, "tarvo-site");
    curl_easy_setopt(c, CURLOPT_WRITEFUNCTION, take);
    curl_easy_setopt(c, CURLOPT_WRITEDATA, &transfer);
    curl_easy_setopt(c, CURLOPT_XFERINFOFUNCTION, progress);
    curl_easy_setopt(c, CURLOPT_XFERINFODATA, &transfer);
    // libcurl calls progress() only with this option at 0; otherwise the cancel flag would have no
    // effect.
    curl_easy_setopt(c, CURLOPT_NOPROGRESS, 0L);
    curl_easy_setopt(c, CURLOPT_ERRORBUFFER, message);

    const CURLcode code = curl_easy_perform(c);
    if (code != CURLE_OK) {
        // Tested first because libcurl itself reports only a write error here. The part received
        // so far is dropped.
        if (transfer.too_long) fetched.error = "longer than " + std::to_string(limits.max_bytes) + " bytes";
        else fetched.error = message[0] ? message : curl_easy_strerror(code);
        return fetched;
    }
    // Also reached for a 404 or 500: libcurl counts these as completed transfers, so callers must
    // look at the status.
    curl_easy_getinfo(c, CURLINFO_RESPONSE_CODE, &fetched.status);
    fetched.body = std::move(transfer.body);
    return fetched;
}

}  // namespace web_fetch
