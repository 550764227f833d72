/*
 * Runs the Python mail server as a child process and reads back the messages it took. The
 * constructor turns the options into command-line arguments and waits for the child to print
 * "ready". Messages then come back as JSON files in the spool folder, which received() lists and
 * parses anew at each call.
 */
#include "test_smtp_server.hpp"

#include <algorithm>

#include "temp_dir.hpp"

namespace mail_testing {
namespace {

constexpr const char* kPython = "/usr/bin/python3";  // Debian's, where python3-aiosmtpd lives

}  // namespace

std::string aiosmtpd_missing() {
    if (!std::filesystem::exists(kPython)) return std::string(kPython) + " is not installed";
    // Declared before the child, so the folder is removed only after the child object is gone.
    testing_support::TempDir dir;
    testing_support::ChildProcess check(kPython, {}, dir.path(), {"-c", "import aiosmtpd"});
    if (check.wait_exit() == 0) return {};
    // The last line of the traceback says why ("No module named 'aiosmtpd'").
    std::string why = check.err();
    while (!why.empty() && why.back() == '\n') why.pop_back();
    // With a single line left, rfind gives npos, and npos + 1 wraps to 0, so nothing is erased.
    why.erase(0, why.rfind('\n') + 1);
    return "python3-aiosmtpd is needed: " + std::string(kPython) + " cannot import aiosmtpd (" + why + ")";
}

TestSmtpServer::TestSmtpServer(const std::filesystem::path& dir, const ServerOptions& options)
    : spool_(dir / "spool"), port_(options.port ? options.port : testing_support::free_port()) {
    std::filesystem::create_directories(spool_);
    std::filesystem::create_directories(dir / "process");
    std::vector<std::string> args{MAIL_TEST_SERVER_SCRIPT, "--port", std::to_string(port_), "--spool", spool_.string()};
    if (!options.cert.empty()) args.insert(args.end(), {"--cert", options.cert.string(), "--key", options.key.string()});
    if (!options.user.empty()) args.insert(args.end(), {"--user", options.user, "--password", options.password});
    for (const auto& m : options.excluded_mechanisms) args.insert(args.end(), {"--exclude-mechanism", m});
    process_ = std::make_unique<testing_support::ChildProcess>(kPython, std::map<std::string, std::string>{},
                                                               dir / "process", args);
    // The outcome is only stored, so callers have to check ready() before they connect.
    ready_ = process_->wait_for_stdout("ready");
}

std::vector<nlohmann::json> TestSmtpServer::received() const {
    std::vector<std::filesystem::path> files;
    for (const auto& entry : std::filesystem::directory_iterator(spool_))
        if (entry.path().extension() == ".json") files.push_back(entry.path());
    // Directory iteration has no set order; sorting by path makes the order depend on the file
    // names alone.
    std::sort(files.begin(), files.end());
    std::vector<nlohmann::json> out;
    for (const auto& f : files) out.push_back(nlohmann::json::parse(testing_support::read_file(f)));
    return out;
}

}  // namespace mail_testing
