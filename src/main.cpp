// tarvo-site: the web server of the dealer's site. Start-up happens here in order:
// settings, session store, database pool and its proof, routes, listener. What each path
// does is in routes.cpp.
#include <malloc.h>

#include <csignal>
#include <filesystem>
#include <iostream>

#include "core/app.hpp"
#include "core/session.hpp"
#include "core/settings.hpp"
#include "http/server.hpp"
#include "log/log.hpp"
#include "routes.hpp"
#include "sql/pool.hpp"

int main() {
    // A write to a connection the client closed must fail, not end the process.
    std::signal(SIGPIPE, SIG_IGN);
    // glibc hands a thread's free heap top back to the kernel once it passes 128 KiB, which
    // a page view does every time, and then takes the same pages back zeroed: a fifth of
    // the home page's CPU. Up to 16 MiB per heap stays; large blocks (over 128 KiB) are
    // still mapped and unmapped on their own, so big pages are not kept.
    mallopt(M_TRIM_THRESHOLD, 16 * 1024 * 1024);

    auto loaded = core::load_settings();
    if (auto* problem = std::get_if<std::string>(&loaded)) {
        logging::out("{}", *problem);
        return 1;
    }
    const core::Settings& settings = std::get<core::Settings>(loaded);

    core::SessionStore sessions(settings.session_key);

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

    core::App app{std::filesystem::current_path(), pool.value(), &sessions, settings.origins, settings.upload_limit};
    rendering::Providers pages;
    site::add_page_providers(pages);
    http::StaticFiles files;
    http::Router router;
    site::add_routes(router, app, files, pages);

    // The embedded database costs only CPU: a page waits on nothing else.
    http::Server server(router, {},
                        settings.database.driver == sql::kDriverSqlite ? http::BodylessRequests::CpuBound
                                                                       : http::BodylessRequests::SharedWorkers);
    std::string error = server.listen(settings.listen_address);
    std::string port = error.empty() ? std::to_string(server.port())
                                     : settings.listen_address.substr(settings.listen_address.rfind(':') + 1);
    std::cout << "✅ Server running at http://localhost:" << port << std::endl;
    if (error.empty()) error = server.run();
    logging::out("{}", error);
    return 1;
}
