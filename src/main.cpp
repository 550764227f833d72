// tarvo-site: the web server of the dealer's site. Start-up happens here in order:
// settings, session store, database pool and its proof, routes, listener. What each path
// does is in routes.cpp.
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

    core::App app{std::filesystem::current_path(), pool.value(), &sessions};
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
