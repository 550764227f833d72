// An integration-test site: fresh databases, a copy of a site folder, the shared App with
// a clock the test may fix, a router the test fills, and the real server on a free port.
//
//   testing_support::TestSite site;                    // copies tests/fixtures/site
//   site.db().run("INSERT INTO TARVODB.PROV VALUES ('13', 'ปทุมธานี')");
//   site::add_routes(site.router(), site.app(), site.files(), providers);  // the site's route table
//   site.start();
//   auto reply = site.client().get("/api/branches?pr_code=13", site.logged_in());
#pragma once

#include <chrono>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "web/app.hpp"
#include "staff/session.hpp"
#include "http/router.hpp"
#include "http/static_files.hpp"
#include "http_client.hpp"
#include "server_thread.hpp"
#include "sql_fixture.hpp"
#include "temp_dir.hpp"

namespace testing_support {

// Copies the repository's site folder into `target` without its front-end packages and
// pictures (images/ is made empty with its upload folders): what the pages need.
void copy_site_folder(const std::filesystem::path& target);
// Such a copy made once for the test program, for TestSite to copy in turn.
const std::filesystem::path& real_site_folder();

class TestSite {
public:
    // site_template: a folder copied as the site folder (relative to the repository root).
    explicit TestSite(const std::filesystem::path& site_template = "tests/fixtures/site");
    ~TestSite();

    sql::testing::Databases& db() { return db_; }
    web::App& app() { return app_; }
    const staff::SessionStore& sessions() const { return sessions_; }
    http::Router& router() { return router_; }
    const http::StaticFiles& files() const { return files_; }
    const std::filesystem::path& site() const { return app_.site; }

    // Fixes the clock of the App (and of the session store's signing).
    void set_clock(std::chrono::system_clock::time_point t);
    // A local date and time of the server's time zone as a time point.
    static std::chrono::system_clock::time_point local_time(int year, int month, int day, int hour = 12,
                                                            int minute = 0, int second = 0);

    // Starts the server with the router as it stands; `configure` may set the server up
    // before it runs (its trusted proxies, say).
    void start(const std::function<void(http::Server&)>& configure = {});
    Client client() const;
    std::uint16_t port() const;

    // A Cookie header for a signed session holding these values.
    HeaderList logged_in(const std::string& user_id = "E001", const std::string& user_name = "somchai",
                         const std::string& full_name = "สมชาย ใจดี") const;
    // The same for an arbitrary set of session values.
    HeaderList with_session(const staff::Session& session) const;

private:
    TempDir dir_;
    sql::testing::Databases db_;
    std::optional<std::chrono::system_clock::time_point> fixed_now_;
    staff::SessionStore sessions_;
    web::App app_;
    http::StaticFiles files_;
    http::Router router_;
    std::unique_ptr<ServerThread> server_;
};

}  // namespace testing_support
