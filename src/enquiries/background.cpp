/*
 * Runs one thread that mails new enquiries to staff, sends flagged ones together as a digest, and
 * periodically deletes what has expired. Each mail goes through claim, send and record in the
 * database, so that several instances can share the work; a claim lasts for a lease, after which
 * another may take it over. The thread sleeps until the next due time or until wake() is called,
 * and waits longer after each deferred round. The mutex guards the stop and wake flags, and is not
 * held during database or mail work.
 */
#include "enquiries/background.hpp"

#include <openssl/rand.h>
#include <unistd.h>

#include <array>
#include <ctime>

#include <fmt/format.h>

#include "enquiries/enquiries_sql.hpp"
#include "enquiries/enquiry_form.hpp"
#include "enquiries/enquiry_list.hpp"
#include "enquiries/retention.hpp"
#include "log/log.hpp"
#include "rendering/thai_date.hpp"
#include "threads/signal_free_thread.hpp"

namespace enquiries {

namespace {

// Used form stamps are kept a little longer than a stamp is accepted.
constexpr int kStampKeptHours = 25;

// This process among the instances that share the database: its host, its process id and
// a random part (a process id is used again after a restart).
std::string make_claimer() {
    std::array<char, 64> host{};
    // One byte less than the array is offered, so the last zero remains as a terminator even if a
    // long name is cut.
    if (gethostname(host.data(), host.size() - 1) != 0) host[0] = '\0';
    std::array<unsigned char, 4> bytes{};
    // If no random bytes can be had, zeros are used: host and process id still tell running
    // instances apart, and only protection against a reused process id is lost.
    if (RAND_bytes(bytes.data(), static_cast<int>(bytes.size())) != 1) bytes = {};
    std::string name = fmt::format("{}:{}:{:02x}{:02x}{:02x}{:02x}", std::string_view(host.data()).substr(0, 60),
                                   static_cast<long>(getpid()), bytes[0], bytes[1], bytes[2], bytes[3]);
    // Cutting at 90 leaves ten characters for the suffix: "#" and a number of up to nine digits.
    return name.substr(0, 90);  // the claims of digests add "#N" within EQ_MAIL_BY's 100
}

// A moment of the server's clock as the enquiries store it: date and time.
std::pair<std::string, std::string> stored_moment(std::chrono::system_clock::time_point t) {
    // The calendar values follow the server's local time zone. localtime_r fills a tm of our own,
    // so other threads' time conversions cannot overwrite it.
    const std::time_t seconds = std::chrono::system_clock::to_time_t(t);
    std::tm local{};
    localtime_r(&seconds, &local);
    return {rendering::storage_date(local), rendering::storage_time(local)};
}

// Only the first configured origin is used. With none, the result is empty and the links in the
// mails shrink to paths such as /backend_setting/main_enquiry.html.
std::string site_of(const web::App& app) { return app.origins.empty() ? std::string() : app.origins.front(); }

}  // namespace

mail::Message enquiry_mail(const Enquiry& e, const deployment::MailSettings& settings, std::string_view site) {
    const std::string about = e.EQ_MODEL_NAME.empty() ? std::string("สอบถามทั่วไป") : e.EQ_MODEL_NAME;
    std::string text = "มีผู้ฝากข้อมูลให้ติดต่อกลับทางเว็บไซต์\n\n";
    text += fmt::format("ชื่อ: {}\nเบอร์มือถือ: {}\n", e.EQ_NAME, display_phone(e.EQ_PHONE));
    if (!e.EQ_LINE.empty()) text += fmt::format("LINE ID: {}\n", e.EQ_LINE);
    if (!e.PRODUCT_TECHNAME.empty()) {
        text += fmt::format("รุ่นที่สนใจ: {} ({}/{})\n", e.EQ_MODEL_NAME, e.BRAND_NO, e.PRODUCT_TECHNAME);
    }
    text += fmt::format("สาขาที่สะดวก: {}\nช่วงเวลาที่สะดวก: {}\n", e.EQ_BRANCH.empty() ? "สาขาใดก็ได้" : e.EQ_BRANCH,
                        e.ContactTime);
    if (!e.EQ_MESSAGE.empty()) text += fmt::format("\nข้อความ:\n{}\n", e.EQ_MESSAGE);
    // The page as a path of the site, whatever an older version stored.
    text += fmt::format("\nส่งเมื่อ {} เวลา {} น. จากหน้า {}{}\n", e.DateText, e.EQ_TIME, site, site_path(e.EQ_PAGE));
    text += fmt::format("บันทึกการติดตามได้ที่ {}/backend_setting/main_enquiry.html (รายการที่ {})\n", site, e.EQ_ID);
    return {settings.from, settings.to, fmt::format("ลูกค้าสอบถาม: {} – {}", about, e.EQ_NAME), std::move(text)};
}

// count is the size of the whole digest, while first may hold fewer enquiries to list one by one.
mail::Message digest_mail(std::int64_t count, const std::vector<Enquiry>& first, std::int64_t ceiling,
                         const deployment::MailSettings& settings, std::string_view site) {
    std::string text = fmt::format(
        "มีผู้ส่งแบบฟอร์มติดต่อเข้ามาเกิน {} รายการต่อชั่วโมง รายการที่เกินมา {} รายการบันทึกไว้เป็น "
        "\"สงสัยว่าเป็นสแปม\" และแจ้งรวมในอีเมลฉบับนี้แทนการแจ้งทีละรายการ\n\n",
        ceiling, count);
    for (const Enquiry& e : first) {
        text += fmt::format("- {} {} น. {} {} {}\n", e.DateText, e.EQ_TIME, e.EQ_NAME, display_phone(e.EQ_PHONE),
                            e.EQ_MODEL_NAME.empty() ? std::string("สอบถามทั่วไป") : e.EQ_MODEL_NAME);
    }
    // With a count of 120 and 50 listed, the closing line speaks of 70 more. The size is cast so
    // that the comparison and the subtraction are signed.
    if (count > static_cast<std::int64_t>(first.size())) {
        text += fmt::format("และอีก {} รายการ\n", count - static_cast<std::int64_t>(first.size()));
    }
    text += fmt::format("\nดูทั้งหมดได้ที่ {}/backend_setting/main_enquiry.html?spam=Y\n", site);
    return {settings.from, settings.to, fmt::format("ลูกค้าสอบถามที่สงสัยว่าเป็นสแปม: {} รายการ", count),
            std::move(text)};
}

Background::Background(const web::App& app, deployment::MailSettings mail, Pacing pacing)
    : app_(app), mail_(std::move(mail)), pacing_(pacing), claimer_(make_claimer()) {
    // Started in the body, after the initialisers, because run() uses app_, mail_, pacing_ and
    // claimer_ from its first moment.
    thread_ = threads::start_signal_free(kThreadName, [this] { run(); });
}

Background::~Background() {
    {
        // The flag is set under the mutex so that the change cannot fall between the thread's test
        // of it and its going to sleep, where the notification would be missed. The join then
        // waits for a round in progress, including a mail being sent.
        std::lock_guard lock(mutex_);
        stopping_ = true;
    }
    changed_.notify_all();
    thread_.join();
}

void Background::wake() {
    {
        std::lock_guard lock(mutex_);
        // The flag outlasts the notification: a wake during a round, when nobody is waiting, is
        // seen at the next turn of the loop.
        woken_ = true;
    }
    changed_.notify_all();
}

// Returns Deferred when the waiting rows cannot be read or a mail is put off, which makes run()
// back off. Done means that the round is over, not that every mail was delivered.
Background::Round Background::send_waiting() {
    const std::string site = site_of(app_);
    const std::int64_t lease = pacing_.lease.count();
    // A round reads a batch at a time; a full batch settled means more may wait.
    for (;;) {
        auto rows = app_.db->query(sql_text::kMailWaiting);
        if (!rows.ok()) {
            logging::out("❌ Error reading the enquiries to mail: {}", rows.error().message);
            return Round::Deferred;
        }
        bool all_marked = true;
        std::size_t settled = 0;
        for (const sql::Row& row : rows.value()) {
            auto enquiry = read_enquiry(row, true);
            if (!enquiry) continue;
            // The claim comes before the send, so that two instances which read the same row do
            // not both mail it. The lease lets a claim lapse if its holder dies before recording a
            // result.
            auto claimed = app_.db->exec(sql_text::kMailClaim, {claimer_, lease, enquiry->EQ_ID});
            if (!claimed.ok()) {
                logging::out("❌ Error claiming the mail of enquiry {}: {}", enquiry->EQ_ID, claimed.error().message);
                all_marked = false;
                continue;
            }
            if (claimed.value() == 0) continue;  // another instance sends it, or it went
            const mail::SendResult sent = mail::send(mail_.smtp, enquiry_mail(*enquiry, mail_, site));
            // The count in the row was read before this attempt, so one is added. With max_tries
            // at 5, a row showing 4 becomes 5, and another deferral gives it up; a refusal gives
            // up at once whatever the count.
            const std::int64_t tries = enquiry->EQ_MAIL_TRIES + 1;
            const bool given_up = sent.outcome == mail::Outcome::Refused ||
                                  (sent.outcome == mail::Outcome::Deferred && tries >= pacing_.max_tries);
            // S is delivered, F is given up, and P leaves the mail waiting for a later round.
            const std::string state = sent.delivered() ? "S" : given_up ? "F" : "P";
            // The claimer is passed along so that only a claim still held is updated; zero rows is
            // how a claim lost during a slow send shows itself.
            auto marked = app_.db->exec(sql_text::kMailResult, {state, tries, enquiry->EQ_ID, claimer_});
            if (!marked.ok()) {
                logging::out("❌ Error recording the mail of enquiry {}: {}", enquiry->EQ_ID, marked.error().message);
                all_marked = false;
            } else if (marked.value() == 0) {
                logging::out("Enquiry {}: its mail's claim ran out while sending; another instance took it over",
                             enquiry->EQ_ID);
            }
            switch (sent.outcome) {
                case mail::Outcome::Delivered:
                    logging::out("✅ Enquiry {} mailed to staff", enquiry->EQ_ID);
                    break;
                case mail::Outcome::Refused:
                    // This message only: the next ones go now.
                    logging::out("❌ Enquiry {} not mailed: the mail server refused it for good: {}",
                                 enquiry->EQ_ID, sent.error);
                    break;
                case mail::Outcome::Deferred:
                    logging::out("❌ Enquiry {} not mailed (try {} of {}): {}", enquiry->EQ_ID, tries,
                                 pacing_.max_tries, sent.error);
                    // The rest of the batch is left unclaimed: a server that puts off one mail
                    // would probably do the same to the next, and each attempt would use up one of
                    // that mail's tries.
                    return Round::Deferred;
            }
            ++settled;
        }
        // Rows that cannot be read, a mail whose state could not be recorded, or rows that
        // other instances claimed would be read again: not in this round.
        if (rows.value().size() < sql_text::kMailBatch || !all_marked || settled == 0) return Round::Done;
    }
}

Background::Round Background::send_digest() {
    // Gives the cut-off for the digest: with a delay of ten minutes at 14:00, the statement
    // receives 13:50. The delay lets flagged enquiries gather into one mail.
    const auto [day, clock] = stored_moment(app_.now() - pacing_.digest_delay);
    // A fresh number for each digest keeps its rows apart from those of an earlier digest and from
    // single mails, which are claimed under the bare name. Counting, listing and recording below
    // all go by this one claim.
    const std::string claim = fmt::format("{}#{}", claimer_, ++digests_);
    auto claimed = app_.db->exec(sql_text::kDigestClaim, {claim, pacing_.lease.count(), day, clock});
    if (!claimed.ok()) {
        logging::out("❌ Error claiming the flagged enquiries for their digest: {}", claimed.error().message);
        return Round::Deferred;
    }
    if (claimed.value() > 0) {
        auto count = app_.db->query(sql_text::kDigestCount, {claim});
        auto rows = app_.db->query(sql_text::kDigestRows, {claim});
        if (!count.ok() || !rows.ok()) {
            // The claim runs out and the next round, here or elsewhere, takes it over.
            logging::out("❌ Error reading the flagged enquiries for their digest: {}",
                         (count.ok() ? rows.error() : count.error()).message);
            return Round::Deferred;
        }
        std::vector<Enquiry> first;
        for (const sql::Row& row : rows.value()) {
            if (auto enquiry = read_enquiry(row)) first.push_back(std::move(*enquiry));
        }
        const std::int64_t total = count.value().empty() ? 0 : count.value()[0].integer(0);
        const mail::SendResult sent =
            mail::send(mail_.smtp, digest_mail(total, first, app_.enquiry_max_per_hour, mail_, site_of(app_)));
        // Unlike for single mails, a deferral is always P here: the tries are not known in this
        // code, so max_tries goes to the statement along with the state.
        const std::string state = sent.delivered() ? "S" : sent.outcome == mail::Outcome::Refused ? "F" : "P";
        if (auto marked = app_.db->exec(sql_text::kDigestResult, {state, pacing_.max_tries, claim});
            !marked.ok()) {
            logging::out("❌ Error recording the digest of {} flagged enquiries: {}", total,
                         marked.error().message);
        }
        if (!sent.delivered()) {
            logging::out("❌ Digest of {} flagged enquiries not mailed: {}", total, sent.error);
            // A deferral leaves before digest_waits_ is refreshed, which does no harm because
            // run() then goes by its pause. A refusal carries on, as the mail server itself did
            // answer.
            if (sent.outcome == mail::Outcome::Deferred) return Round::Deferred;
        } else {
            logging::out("✅ Digest of {} flagged enquiries mailed to staff", total);
        }
    }
    // Those that came since, or that are not due yet: looked at again soon.
    auto waiting = app_.db->query(sql_text::kDigestWaiting);
    // A failed query counts as nothing waiting; the next look then comes after longest_retry
    // instead of the shorter digest_check.
    digest_waits_ = waiting.ok() && !waiting.value().empty() && waiting.value()[0].integer(0) > 0;
    return Round::Done;
}

// The three steps are independent: a failure is logged and the next step still runs. They are also
// done where mail is switched off.
void Background::tidy() {
    if (auto purged = purge_expired(app_); !purged.ok()) {
        logging::out("❌ Error deleting old enquiries: {}", purged.error().message);
    }
    if (auto purged = app_.db->exec(sql_text::kStampPurge, {std::int64_t{kStampKeptHours}}); !purged.ok()) {
        logging::out("❌ Error deleting old form stamps: {}", purged.error().message);
    }
    if (auto made = fill_search_texts(*app_.db); !made.ok()) {
        logging::out("❌ Error making the search text of older enquiries: {}", made.error().message);
    } else if (made.value() > 0) {
        logging::out("Search texts made for {} enquiries", made.value());
    }
}

void Background::run() {
    using Clock = std::chrono::steady_clock;
    auto next_purge = Clock::now();
    auto next_send = Clock::now();  // at once: what an earlier run left waiting
    // Zero means that the last round went well; anything else is the current wait after a
    // deferral, and also tells the loop not to let a wake cut that wait short.
    std::chrono::milliseconds pause{0};
    std::unique_lock lock(mutex_);
    while (!stopping_) {
        // A new enquiry goes out at once, unless the server failed lately: then it waits
        // for the next try like the others.
        if (woken_ && pause.count() == 0) next_send = Clock::now();
        // Cleared before the work and under the lock, so that an enquiry arriving during the round
        // sets it again and gets a round of its own.
        woken_ = false;
        const auto now = Clock::now();
        const bool send_due = mail_.enabled() && now >= next_send;
        const bool purge_due = now >= next_purge;
        if (!send_due && !purge_due) {
            // Without mail only the purge sets the time, as next_send would stay in the past and
            // the loop would never sleep. After waking, both due times are worked out afresh.
            changed_.wait_until(lock, mail_.enabled() ? std::min(next_purge, next_send) : next_purge,
                                [this] { return stopping_ || woken_; });
            continue;
        }
        // Released for the slow work, so that wake() and the destructor need not wait for the
        // database or the mail server to set their flags.
        lock.unlock();
        if (purge_due) {
            tidy();
            next_purge = Clock::now() + pacing_.purge_every;
        }
        if (send_due) {
            Round round = send_waiting();
            // The digest has its turn only after the single mails went through; following a
            // deferral it would meet the same trouble.
            if (round == Round::Done) round = send_digest();
            const bool sent = round == Round::Done;
            // The wait doubles up to a limit: with a first retry of 1 minute and a longest of 10,
            // it runs 1, 2, 4, 8, 10, 10. One good round sets it back to zero.
            pause = sent ? std::chrono::milliseconds(0)
                         : std::min(pacing_.longest_retry, pause.count() ? pause * 2 : pacing_.first_retry);
            // Even after a success, look again now and then for what another process left,
            // and soon while flagged enquiries wait for their digest.
            auto idle = digest_waits_ ? std::min(pacing_.longest_retry, pacing_.digest_check) : pacing_.longest_retry;
            next_send = Clock::now() + (sent ? idle : pause);
        }
        // Taken again before the loop tests stopping_ and woken_, which other threads write, and
        // because wait_until needs the lock held.
        lock.lock();
    }
}

}  // namespace enquiries
