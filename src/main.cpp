// tarvo-site: the web server of the dealer's site. Start-up happens here in order:
// settings, session store, database pool and its proof, routes, listener. What each path
// does is in routes.cpp.
#include <fcntl.h>
#include <malloc.h>
#include <pthread.h>
#include <unistd.h>

#include <csignal>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <future>
#include <iostream>
#include <thread>

#include "web/app.hpp"
#include "staff/session.hpp"
#include "deployment/settings.hpp"
#include "staff/staff_sessions.hpp"
#include "enquiries/background.hpp"
#include "http/metrics.hpp"
#include "http/server.hpp"
#include "log/log.hpp"
#include "pictures/video_thumbnails.hpp"
#include "routes.hpp"
#include "sql/pool.hpp"
#include "threads/heap_trimmer.hpp"

namespace {

// systemd's socket activation: LISTEN_FDS sockets from descriptor 3 on, meant for the
// process LISTEN_PID.
constexpr int kFirstInheritedFd = 3;
// After the stop's deadline, how long handlers still running may take before the process
// ends without them.
constexpr std::chrono::seconds kHandlerGrace{5};
// Threads besides the request handlers that use the database pool: the enquiries' e-mail
// and their deletion after the kept months.
constexpr unsigned kBackgroundDatabaseThreads = 1;
// How soon the memory a burst of requests freed goes back to the system.
constexpr std::chrono::seconds kHeapTrimPeriod{10};

bool inherited_socket() {
    const char* pid = std::getenv("LISTEN_PID");
    const char* fds = std::getenv("LISTEN_FDS");
    if (!pid || !fds || std::atol(pid) != static_cast<long>(::getpid()) || std::atoi(fds) < 1) return false;
    ::unsetenv("LISTEN_PID");
    ::unsetenv("LISTEN_FDS");
    ::fcntl(kFirstInheritedFd, F_SETFD, FD_CLOEXEC);
    return true;
}

}  // namespace

int main() {
    // A write to a connection the client closed must fail, not end the process.
    std::signal(SIGPIPE, SIG_IGN);
    // glibc hands a thread's free heap top back to the kernel once it passes 128 KiB, which
    // a page view does every time, and then takes the same pages back zeroed: a fifth of
    // the home page's CPU. Up to 16 MiB per heap stays until the heap trimmer's next round
    // (below); large blocks (over 128 KiB) are still mapped and unmapped on their own.
    mallopt(M_TRIM_THRESHOLD, 16 * 1024 * 1024);

    auto loaded = deployment::load_settings();
    if (auto* problem = std::get_if<std::string>(&loaded)) {
        logging::out("{}", *problem);
        return 1;
    }
    const deployment::Settings& settings = std::get<deployment::Settings>(loaded);

    staff::SessionStore sessions(settings.session_key);

    auto pool = sql::Pool::open(settings.database);
    if (!pool.ok()) {
        logging::out("Error opening database: {}", pool.error().message);
        return 1;
    }
    if (auto ping = pool.value()->ping(); !ping.ok()) {
        logging::out("Cannot connect to database: {}", ping.error().message);
        return 1;
    }
    std::cout << "Successfully connected to SQL Server!" << std::endl;

    web::App app{std::filesystem::current_path(), pool.value(), &sessions, settings.origins, settings.upload_limit};
    // Logouts and former employees end sessions on the server, on every instance.
    staff::StaffSessions staff_sessions(app.db, app.now);
    app.staff = &staff_sessions;
    app.enquiry_max_per_hour = settings.enquiry_max_per_hour;
    // E-mail to staff about new enquiries and the deletion of old ones, off the requests.
    enquiries::Background enquiry_work(app, settings.mail);
    if (settings.mail.enabled()) {
        app.enquiry_mail = [&enquiry_work] { enquiry_work.wake(); };
        logging::out("Enquiries are e-mailed through {}:{}", settings.mail.smtp.host, settings.mail.smtp.port);
    }
    threads::HeapTrimmer heap_trimmer(kHeapTrimPeriod);
    // Copies of the video reviews' thumbnails, so visitors' pages load them from this site.
    pictures::VideoThumbnails thumbnails(app.site, {.origin = settings.video_thumbnails});
    if (!settings.video_thumbnails.empty())
        app.video_thumbnail = [&thumbnails](std::string_view id) { thumbnails.want(id); };
    rendering::Providers pages;
    site::add_page_providers(pages);
    http::StaticFiles files;
    http::Router router;
    http::Metrics metrics;
    site::add_routes(router, app, files, pages, {&metrics, settings.metrics_token});

    // A stop signal is taken by one thread that waits for it, never by a worker in the
    // middle of a request: blocked here, before any other thread exists.
    sigset_t stop_signals;
    sigemptyset(&stop_signals);
    sigaddset(&stop_signals, SIGTERM);
    sigaddset(&stop_signals, SIGINT);
    pthread_sigmask(SIG_BLOCK, &stop_signals, nullptr);

    // The embedded database costs only CPU: a page waits on nothing else.
    http::Server server(router, {},
                        settings.database.driver == sql::kDriverSqlite ? http::BodylessRequests::CpuBound
                                                                       : http::BodylessRequests::SharedWorkers);
    server.observe(metrics);
    // As many connections as may be in use at once, so that none is closed only to be
    // opened again by the next request; DB_POOL_MAX sets the most instead.
    if (settings.database.pool_max == 0) pool.value()->resize(server.handler_threads() + kBackgroundDatabaseThreads);
    std::string error = server.trust_proxies(settings.trusted_proxies);
    if (!error.empty()) {
        logging::out("TRUSTED_PROXIES: {}", error);
        return 1;
    }
    // A socket handed over by the service manager (systemd socket activation) stays open
    // across restarts, so connections wait in it while one process gives way to the next.
    const bool inherited = inherited_socket();
    error = inherited ? server.adopt(kFirstInheritedFd) : server.listen(settings.listen_address);
    std::string port = error.empty() ? std::to_string(server.port())
                                     : settings.listen_address.substr(settings.listen_address.rfind(':') + 1);
    std::cout << "✅ Server running at http://localhost:" << port << std::endl;
    if (!error.empty()) {
        logging::out("{}", error);
        return 1;
    }
    for (const std::string& warning : deployment::settings_warnings(settings, server.loopback_only()))
        logging::out("⚠️ {}", warning);

    std::promise<void> ran;
    std::thread stopper([&server, &stop_signals, finished = ran.get_future(), grace = settings.stop_timeout] {
        int signal = 0;
        if (sigwait(&stop_signals, &signal) != 0) return;
        logging::out("Stopping ({}): finishing the requests in progress, at most {} s", strsignal(signal), grace.count());
        server.stop_gracefully(grace);
        // Connections are closed at the deadline, but a handler cannot be: one that still
        // runs a little later (a query that never returns) does not hold the process.
        if (finished.wait_for(grace + kHandlerGrace) != std::future_status::ready) {
            logging::out("Stopped with requests still running after {} s", (grace + kHandlerGrace).count());
            std::_Exit(0);
        }
    });
    error = server.run();
    if (!error.empty()) {
        logging::out("{}", error);
        std::_Exit(1);  // the stopper still waits for a signal
    }
    ran.set_value();
    stopper.join();
    logging::out("Stopped");
    return 0;
}