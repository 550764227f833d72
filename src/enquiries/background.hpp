// The enquiries' work that no visitor waits for, on one thread of its own:
// - the staff's e-mail about each new enquiry, when mail is set up. An enquiry is stored
//   first, marked as waiting ('P'); the thread sends what waits, and while the mail
//   server cannot be reached it tries again after growing pauses, so nothing is lost when
//   it is down. An enquiry whose mail failed kMaxTries times is marked given up ('F'),
//   and stays in the back-office list like every other;
// - deleting the enquiries past the retention period, once an hour.
//
//   enquiries::Background background(app, settings.mail);   // before the server runs
//   app.enquiry_mail = [&] { background.wake(); };          // when mail is enabled
#pragma once

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>

#include "core/app.hpp"
#include "core/settings.hpp"
#include "enquiries/enquiry.hpp"

namespace enquiries {

struct Pacing {
    std::chrono::milliseconds first_retry{std::chrono::seconds(30)};  // doubled after each failed round
    std::chrono::milliseconds longest_retry{std::chrono::minutes(30)};
    std::int64_t max_tries = 20;
    std::chrono::milliseconds purge_every{std::chrono::hours(1)};
};

// The staff's e-mail about one enquiry; `site` the origin for the back-office link (may
// be empty).
mail::Message enquiryMail(const Enquiry& enquiry, const core::MailSettings& settings, std::string_view site);

class Background {
public:
    // The worker thread's name (at most 15 characters).
    static constexpr const char* kThreadName = "tarvo-enquiries";

    Background(const core::App& app, core::MailSettings mail, Pacing pacing = {});
    ~Background();
    Background(const Background&) = delete;
    Background& operator=(const Background&) = delete;

    // Something waits to be mailed: send it now rather than at the next round.
    void wake();

private:
    void run();
    // Sends what waits; false when a send failed (the server down, or the message refused).
    bool send_waiting();

    const core::App& app_;
    core::MailSettings mail_;
    Pacing pacing_;
    std::mutex mutex_;
    std::condition_variable changed_;
    bool woken_ = false;
    bool stopping_ = false;
    std::thread thread_;
};

}  // namespace enquiries
