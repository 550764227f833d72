// What every handler and page-data provider of the site works with: the site folder, the
// database pool, the session store and the clock. Made once at start-up, shared by all
// requests, never changed afterwards.
#pragma once

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "sql/pool.hpp"

namespace staff {
class SessionStore;
class StaffSessions;
}  // namespace staff

namespace web {

struct App {
    // The site folder. Page files, templates, assets and pictures are found, and uploads
    // stored, below it; production uses the working directory.
    std::filesystem::path site;
    std::shared_ptr<sql::Pool> db;
    const staff::SessionStore* sessions = nullptr;
    // The site's own origins (SITE_ORIGIN); empty: the origin of each request's Host.
    std::vector<std::string> origins;
    // The most one request may upload (UPLOAD_MAX_MB), pictures and fields together.
    std::uint64_t upload_limit = 64ULL * 1024 * 1024;
    // Wakes the sender of the staff's enquiry e-mails; empty when no mail is set up (then
    // enquiries are only stored).
    std::function<void()> enquiry_mail;
    // The most enquiries the site accepts in an hour (ENQUIRY_MAX_PER_HOUR); beyond it they
    // are stored as likely spam, and staff hear of them in one digest.
    std::int64_t enquiry_max_per_hour = 60;
    // Asks for the site's copy of a YouTube video's thumbnail (made off the request);
    // empty when no copies are made.
    std::function<void(std::string_view video_id)> video_thumbnail;
    // The server's clock; tests fix it.
    std::function<std::chrono::system_clock::time_point()> now = [] { return std::chrono::system_clock::now(); };
    // Ends staff sessions on the server (a logout, an employee the ERP no longer employs);
    // without it a signed session is good for its 8 hours.
    staff::StaffSessions* staff = nullptr;

    // The clock's local time, as the pages and the database texts use it.
    std::tm local_now() const;
};

}  // namespace web
