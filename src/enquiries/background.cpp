/*
 * Composes the staff's mail about an enquiry and runs the worker thread that sends such mails and
 * purges expired enquiries. run() decides what is due and sleeps in between; send_waiting() reads
 * the waiting rows, mails them and writes the outcomes back, so the queue lives in the database
 * and outlasts a restart. wake() and the destructor reach the thread through two flags guarded by
 * mutex_, and changed_ ends its sleep. The due times and the retry pause are locals of run(), so
 * they need no lock.
 */
#include "enquiries/background.hpp"

#include <fmt/format.h>

#include "enquiries/enquiries_sql.hpp"
#include "enquiries/enquiry_form.hpp"
#include "enquiries/retention.hpp"
#include "log/log.hpp"
#include "threads/signal_free_thread.hpp"

namespace enquiries {

// The LINE ID, model and message lines are left out when there is nothing to show, while an empty
// branch is written out as any branch. Without a model name the subject says it is a general
// enquiry.
mail::Message enquiryMail(const Enquiry& e, const core::MailSettings& settings, std::string_view site) {
    const std::string about = e.EQ_MODEL_NAME.empty() ? std::string("สอบถามทั่วไป") : e.EQ_MODEL_NAME;
    std::string text = "มีผู้ฝากข้อมูลให้ติดต่อกลับทางเว็บไซต์\n\n";
    text += fmt::format("ชื่อ: {}\nเบอร์มือถือ: {}\n", e.EQ_NAME, displayPhone(e.EQ_PHONE));
    if (!e.EQ_LINE.empty()) text += fmt::format("LINE ID: {}\n", e.EQ_LINE);
    if (!e.PRODUCT_TECHNAME.empty()) {
        text += fmt::format("รุ่นที่สนใจ: {} ({}/{})\n", e.EQ_MODEL_NAME, e.BRAND_NO, e.PRODUCT_TECHNAME);
    }
    text += fmt::format("สาขาที่สะดวก: {}\nช่วงเวลาที่สะดวก: {}\n", e.EQ_BRANCH.empty() ? "สาขาใดก็ได้" : e.EQ_BRANCH,
                        e.ContactTime);
    if (!e.EQ_MESSAGE.empty()) text += fmt::format("\nข้อความ:\n{}\n", e.EQ_MESSAGE);
    text += fmt::format("\nส่งเมื่อ {} เวลา {} น. จากหน้า {}{}\n", e.DateText, e.EQ_TIME, site, e.EQ_PAGE);
    text += fmt::format("บันทึกการติดตามได้ที่ {}/backend_setting/main_enquiry.html (รายการที่ {})\n", site, e.EQ_ID);
    return {settings.from, settings.to, fmt::format("ลูกค้าสอบถาม: {} – {}", about, e.EQ_NAME), std::move(text)};
}

Background::Background(const core::App& app, core::MailSettings mail, Pacing pacing)
    : app_(app), mail_(std::move(mail)), pacing_(pacing) {
    // Started in the body, once the other members are initialised, because run() uses the mutex,
    // the flags and the settings straight away.
    thread_ = threads::start_signal_free(kThreadName, [this] { run(); });
}

// The flag is set under the mutex so that it cannot fall between the worker's check and its wait
// and go unnoticed. join() then lasts as long as the round in progress, since send_waiting() does
// not look at stopping_.
Background::~Background() {
    {
        std::lock_guard lock(mutex_);
        stopping_ = true;
    }
    changed_.notify_all();
    thread_.join();
}

void Background::wake() {
    {
        std::lock_guard lock(mutex_);
        woken_ = true;
    }
    changed_.notify_all();
}

bool Background::send_waiting() {
    const std::string site = app_.origins.empty() ? std::string() : app_.origins.front();
    // A round reads a batch at a time; a full batch all sent means more may wait.
    for (;;) {
        auto rows = app_.db->query(enquiries_sql::kMailWaiting);
        if (!rows.ok()) {
            logging::out("❌ Error reading the enquiries to mail: {}", rows.error().message);
            return false;
        }
        bool all_marked = true;
        std::size_t sent = 0;
        for (const sql::Row& row : rows.value()) {
            auto enquiry = readEnquiry(row, true);
            if (!enquiry) continue;
            const std::string error = mail::send(mail_.smtp, enquiryMail(*enquiry, mail_, site));
            const std::int64_t tries = enquiry->EQ_MAIL_TRIES + 1;
            // The try just made counts. With max_tries at 20, a failure after 18 earlier tries
            // stores 19 and 'P'; after 19 it stores 20 and 'F', which kMailWaiting no longer
            // selects.
            const std::string state = error.empty() ? "S" : tries >= pacing_.max_tries ? "F" : "P";
            if (auto marked = app_.db->exec(enquiries_sql::kMailResult, {state, tries, enquiry->EQ_ID}); !marked.ok()) {
                logging::out("❌ Error recording the mail of enquiry {}: {}", enquiry->EQ_ID, marked.error().message);
                all_marked = false;
            }
            // By now the raised count has been written, so the next round takes less tried
            // enquiries before this one. Stopping at the first failure spares the rest a try
            // against a server that may be down, and false makes run() lengthen its pause.
            if (!error.empty()) {
                logging::out("❌ Enquiry {} not mailed (try {} of {}): {}", enquiry->EQ_ID, tries, pacing_.max_tries,
                             error);
                return false;
            }
            logging::out("✅ Enquiry {} mailed to staff", enquiry->EQ_ID);
            ++sent;
        }
        // Rows that cannot be read, or a mail whose state could not be recorded, would be
        // read again: not in this round.
        if (rows.value().size() < enquiries_sql::kMailBatch || !all_marked || sent == 0) return true;
    }
}

void Background::run() {
    using Clock = std::chrono::steady_clock;
    auto next_purge = Clock::now();
    auto next_send = Clock::now();  // at once: what an earlier run left waiting
    std::chrono::milliseconds pause{0};
    std::unique_lock lock(mutex_);
    while (!stopping_) {
        // A new enquiry goes out at once, unless the server failed lately: then it waits
        // for the next try like the others.
        if (woken_ && pause.count() == 0) next_send = Clock::now();
        woken_ = false;
        const auto now = Clock::now();
        const bool send_due = mail_.enabled() && now >= next_send;
        const bool purge_due = now >= next_purge;
        if (!send_due && !purge_due) {
            // Sleeps until the nearer due time, or until the purge alone when mail is off. The
            // predicate catches a flag set before the wait began and ignores spurious wake-ups.
            changed_.wait_until(lock, mail_.enabled() ? std::min(next_purge, next_send) : next_purge,
                                [this] { return stopping_ || woken_; });
            continue;
        }
        // The database and mail calls run unlocked, so wake() need not wait for them. A wake that
        // comes meanwhile leaves woken_ set for the next pass.
        lock.unlock();
        if (purge_due) {
            if (auto purged = purgeExpired(app_); !purged.ok()) {
                logging::out("❌ Error deleting old enquiries: {}", purged.error().message);
            }
            // Moved on after a failed purge too, so an error is not retried in a tight loop.
            next_purge = Clock::now() + pacing_.purge_every;
        }
        if (send_due) {
            const bool sent = send_waiting();
            // With the default pacing, failed rounds are followed by 30 seconds, then 1, 2, 4, 8
            // and 16 minutes, then 30, because 32 is cut to longest_retry. One good round resets
            // the pause to zero.
            pause = sent ? std::chrono::milliseconds(0)
                         : std::min(pacing_.longest_retry, pause.count() ? pause * 2 : pacing_.first_retry);
            // Even after a success, look again now and then for what another process left.
            next_send = Clock::now() + (sent ? pacing_.longest_retry : pause);
        }
        lock.lock();
    }
}

}  // namespace enquiries
