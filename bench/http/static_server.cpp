// A bare static-file server for benchmarks and profiles: the real Router, StaticFiles and
// Server serving the "assets" and "images" folders of a site folder, nothing else.
//
//   static_server --root DIR [--listen 127.0.0.1:0] [--requests N]
//
// Prints "listening on PORT" once it accepts connections. With --requests it stops after
// answering N requests, so a profile under callgrind covers a known number of them.
#include <atomic>
#include <charconv>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <string_view>

#include "http/router.hpp"
#include "http/server.hpp"
#include "http/static_files.hpp"

namespace {

struct Options {
    std::filesystem::path root = ".";
    std::string listen = "127.0.0.1:0";
    std::uint64_t requests = 0;  // 0: serve until killed
};

[[noreturn]] void usage() {
    std::fprintf(stderr, "usage: static_server --root DIR [--listen HOST:PORT] [--requests N]\n");
    std::exit(2);
}

Options parse(int argc, char** argv) {
    Options o;
    for (int i = 1; i < argc; ++i) {
        std::string_view arg = argv[i];
        if (i + 1 >= argc) usage();
        std::string_view value = argv[++i];
        if (arg == "--root") {
            o.root = value;
        } else if (arg == "--listen") {
            o.listen = value;
        } else if (arg == "--requests") {
            auto [p, ec] = std::from_chars(value.data(), value.data() + value.size(), o.requests);
            if (ec != std::errc{} || p != value.data() + value.size()) usage();
        } else {
            usage();
        }
    }
    return o;
}

}  // namespace

int main(int argc, char** argv) {
    Options options = parse(argc, argv);
    std::signal(SIGPIPE, SIG_IGN);

    http::StaticFiles files;
    http::Router router;
    http::Server* server_ref = nullptr;
    std::atomic<std::uint64_t> served{0};
    auto counted = [&](http::Handler inner) -> http::Handler {
        if (options.requests == 0) return inner;
        return [&, inner = std::move(inner)](http::Request& req, http::Response& res) {
            inner(req, res);
            if (served.fetch_add(1, std::memory_order_relaxed) + 1 == options.requests) server_ref->stop();
        };
    };
    router.prefix("/assets/", counted(files.folder(options.root / "assets", "/assets/")), http::Run::Inline);
    router.prefix("/images/", counted(files.folder(options.root / "images", "/images/")), http::Run::Inline);

    http::Server server(router);
    server_ref = &server;
    if (std::string error = server.listen(options.listen); !error.empty()) {
        std::fprintf(stderr, "%s\n", error.c_str());
        return 1;
    }
    std::printf("listening on %u\n", static_cast<unsigned>(server.port()));
    std::fflush(stdout);
    std::string error = server.run();
    if (!error.empty()) {
        std::fprintf(stderr, "%s\n", error.c_str());
        return 1;
    }
    return 0;
}
