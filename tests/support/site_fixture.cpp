/*
 * Builds a throwaway site for one test: a folder filled from a template, databases, and an App,
 * session store and router that a server thread then serves. The App's clock is a callback that
 * reads one optional fixed time, and the session store asks the App for the time, so both follow
 * the same setting. A test fills the router, calls start() once, and only then may ask for port()
 * or client().
 */
#include "site_fixture.hpp"

#include <cstdlib>
#include <ctime>
#include <stdexcept>

namespace testing_support {

void copy_site_folder(const std::filesystem::path& target) {
    const char* root = std::getenv("TARVO_SOURCE_DIR");
    const std::filesystem::path source = std::filesystem::path(root ? root : ".") / "site";
    for (const auto& entry : std::filesystem::recursive_directory_iterator(source)) {
        const std::filesystem::path relative = std::filesystem::relative(entry.path(), source);
        const std::string first = relative.begin()->string();
        // Entries below a skipped folder are still visited, but their paths begin the same way, so
        // they are skipped too.
        if (first == "node_modules" || first == "images" || relative.string().starts_with("assets/vendor")) continue;
        if (entry.is_directory()) {
            std::filesystem::create_directories(target / relative);
        } else if (entry.is_regular_file()) {
            std::filesystem::create_directories((target / relative).parent_path());
            std::filesystem::copy_file(entry.path(), target / relative);
        }
    }
    for (const char* folder : {"images/logo_brand", "images/promotions", "images/news"}) {
        std::filesystem::create_directories(target / folder);
    }
}

const std::filesystem::path& real_site_folder() {
    static TempDir dir;
    static const std::filesystem::path folder = [] {
        copy_site_folder(dir.path() / "site");
        return dir.path() / "site";
    }();
    return folder;
}

// sessions_ is built before app_, following the order of the members, so the lambda looks up
// app_.now at each call and must not run before the constructor's last line has set it.
TestSite::TestSite(const std::filesystem::path& site_template)
    : sessions_("test-session-key-0123456789", [this] { return app_.now(); }) {
    app_.site = dir_.path() / "site";
    std::filesystem::create_directories(app_.site);
    if (std::filesystem::exists(site_template))
        std::filesystem::copy(site_template, app_.site, std::filesystem::copy_options::recursive);
    app_.db = db_.pool();
    app_.sessions = &sessions_;
    app_.now = [this] { return fixed_now_ ? *fixed_now_ : std::chrono::system_clock::now(); };
}

TestSite::~TestSite() { server_.reset(); }

void TestSite::set_clock(std::chrono::system_clock::time_point t) { fixed_now_ = t; }

std::chrono::system_clock::time_point TestSite::local_time(int year, int month, int day, int hour, int minute,
                                                           int second) {
    std::tm tm{};
    tm.tm_year = year - 1900;
    tm.tm_mon = month - 1;
    tm.tm_mday = day;
    tm.tm_hour = hour;
    tm.tm_min = minute;
    tm.tm_sec = second;
    // A negative value lets mktime work out whether summer time applies on that date. For
    // local_time(2024, 3, 5) the fields are tm_year 124, tm_mon 2, tm_mday 5 and the time
    // 12:00:00.
    tm.tm_isdst = -1;
    return std::chrono::system_clock::from_time_t(std::mktime(&tm));
}

void TestSite::start(const std::function<void(http::Server&)>& configure) {
    if (server_) throw std::logic_error("TestSite started twice");
    server_ = std::make_unique<ServerThread>(router_, http::limits::Timeouts{}, http::BodylessRequests::SharedWorkers,
                                             configure);
}

Client TestSite::client() const { return Client(port()); }

std::uint16_t TestSite::port() const {
    if (!server_) throw std::logic_error("TestSite not started");
    return server_->port();
}

HeaderList TestSite::logged_in(const std::string& user_id, const std::string& user_name,
                               const std::string& full_name) const {
    staff::Session session;
    session.set("user_id", user_id);
    session.set("user_name", user_name);
    session.set("full_name", full_name);
    return with_session(session);
}

HeaderList TestSite::with_session(const staff::Session& session) const {
    http::Response response;
    std::string error = sessions_.save(session, response);
    if (!error.empty()) throw std::runtime_error(error);
    std::string set_cookie(response.headers.get("Set-Cookie"));
    // A request sends back just the name and value, so "name=value; Path=/" is cut to
    // "name=value"; without a semicolon the whole text is kept.
    return {{"Cookie", set_cookie.substr(0, set_cookie.find(';'))}};
}

}  // namespace testing_support
