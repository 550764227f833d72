// tarvo-db: creates the embedded database (init) or a demo deployment of it (demo).
#include "demo.hpp"
#include "site_schema.hpp"

#include <fmt/format.h>

#include <charconv>
#include <cstdio>
#include <string_view>
#include <vector>

namespace {

constexpr int kUsageError = 64;  // EX_USAGE
constexpr int kMaxScale = 1000;

int usage() {
    fmt::print(stderr,
               "usage: tarvo-db init DIR\n"
               "       tarvo-db demo DIR --site SITE [--scale N] [--force]\n"
               "\n"
               "init  creates DIR/TARVODB.db and DIR/CONFIG.db with empty tables\n"
               "demo  creates them filled with demo data and puts the demo pictures into SITE;\n"
               "      --scale N multiplies the catalogue, --force replaces databases DIR holds\n");
    return kUsageError;
}

int init(const std::vector<std::string_view>& args) {
    if (args.size() != 1) return usage();
    auto made = site_schema::create_databases(std::filesystem::path(args[0]));
    if (!made.ok()) {
        fmt::print(stderr, "tarvo-db init: {}\n", made.error().message);
        return 1;
    }
    fmt::print("Created {}/{} and {}/{}\n", args[0], site_schema::kTarvodbFile, args[0], site_schema::kConfigFile);
    return 0;
}

int demo(const std::vector<std::string_view>& args) {
    tarvo_db::DemoOptions options;
    bool have_dir = false, have_site = false;
    for (std::size_t i = 0; i < args.size(); ++i) {
        if (args[i] == "--site" && i + 1 < args.size()) {
            options.site = std::filesystem::path(args[++i]);
            have_site = true;
        } else if (args[i] == "--scale" && i + 1 < args.size()) {
            std::string_view n = args[++i];
            auto [end, ec] = std::from_chars(n.data(), n.data() + n.size(), options.scale);
            if (ec != std::errc{} || end != n.data() + n.size() || options.scale < 1 || options.scale > kMaxScale) {
                fmt::print(stderr, "tarvo-db demo: --scale takes a whole number from 1 to {}\n", kMaxScale);
                return kUsageError;
            }
        } else if (args[i] == "--force") {
            options.force = true;
        } else if (!have_dir && !args[i].starts_with("--")) {
            options.dir = std::filesystem::path(args[i]);
            have_dir = true;
        } else {
            return usage();
        }
    }
    if (!have_dir || !have_site) return usage();
    return tarvo_db::run_demo(options);
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 2) return usage();
    std::string_view command = argv[1];
    std::vector<std::string_view> args(argv + 2, argv + argc);
    if (command == "init") return init(args);
    if (command == "demo") return demo(args);
    return usage();
}
