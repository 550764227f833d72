// The enquiries' work that no visitor waits for, on one thread of its own:
// - the staff's e-mail about each new enquiry, when mail is set up. An enquiry is stored
//   first, its e-mail marked as waiting ('P'); the thread claims what waits (the outbox of
//   sql_text.hpp: several instances on one database never send one e-mail twice, and
//   a claim left by a process that died is taken over after its lease) and sends it.
//   A message the mail server refuses for good (a 5xx answer to its content) is marked
//   failed ('F') at once and the others go on; while the server cannot be reached, or
//   defers (4xx), the thread tries again after growing pauses, so nothing is lost when it
//   is down. An e-mail that failed Pacing::max_tries times is given up ('F'). Either way
//   the enquiry stays in the back-office list like every other, marked as not mailed;
// - one digest e-mail about the enquiries stored beyond the hourly ceiling (flagged
//   spam), instead of one each: sent once the oldest of them has waited digest_delay, so
//   a flood costs staff one e-mail in that time;
// - once an hour (and at start): deleting the enquiries past the retention period and the
//   form stamps too old to matter, and making the search text of enquiries stored by an
//   earlier version.
//
//   enquiries::Background background(app, settings.mail);   // before the server runs
//   app.enquiry_mail = [&] { background.wake(); };          // when mail is enabled
#pragma once

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "web/app.hpp"
#include "deployment/settings.hpp"
#include "enquiries/enquiry.hpp"

namespace enquiries {

struct Pacing {
    std::chrono::milliseconds first_retry{std::chrono::seconds(30)};  // doubled after each failed round
    std::chrono::milliseconds longest_retry{std::chrono::minutes(30)};
    std::int64_t max_tries = 20;
    std::chrono::milliseconds purge_every{std::chrono::hours(1)};
    // How long a claim on a message holds: far longer than one delivery may take (each of
    // its steps ends within the SMTP timeout), so only a dead sender's claim runs out.
    std::chrono::seconds lease{std::chrono::minutes(10)};
    // How long the first flagged enquiry waits for others to join its digest, and how
    // often the thread looks whether the digest is due while some wait.
    std::chrono::seconds digest_delay{std::chrono::minutes(15)};
    std::chrono::milliseconds digest_check{std::chrono::minutes(1)};
};

// The staff's e-mail about one enquiry; `site` the origin for the back-office link (may
// be empty).
mail::Message enquiry_mail(const Enquiry& enquiry, const deployment::MailSettings& settings, std::string_view site);

// The digest about `count` flagged enquiries, listing `first` of them (the oldest);
// `ceiling` the hourly ceiling they came beyond.
mail::Message digest_mail(std::int64_t count, const std::vector<Enquiry>& first, std::int64_t ceiling,
                         const deployment::MailSettings& settings, std::string_view site);

class Background {
public:
    // The worker thread's name (at most 15 characters).
    static constexpr const char* kThreadName = "tarvo-enquiries";

    Background(const web::App& app, deployment::MailSettings mail, Pacing pacing = {});
    ~Background();
    Background(const Background&) = delete;
    Background& operator=(const Background&) = delete;

    // Something waits to be mailed: send it now rather than at the next round.
    void wake();

    // The name this process's claims carry (host, process and a random part).
    const std::string& claimer() const { return claimer_; }

private:
    enum class Round {
        Done,      // nothing left that may go now
        Deferred,  // the mail server cannot take mail now: pause
    };

    void run();
    Round send_waiting();
    Round send_digest();
    // The hourly work: retention, old stamps, missing search texts.
    void tidy();

    const web::App& app_;
    deployment::MailSettings mail_;
    Pacing pacing_;
    std::string claimer_;
    std::uint64_t digests_ = 0;
    bool digest_waits_ = false;
    std::mutex mutex_;
    std::condition_variable changed_;
    bool woken_ = false;
    bool stopping_ = false;
    std::thread thread_;
};

}  // namespace enquiries
