/*
 * Builds a template function that appends a file's fingerprint to its address; it refers to files,
 * which must outlive it, and copies site.
 */
#include "rendering/asset_function.hpp"

#include <string>

namespace rendering {

tmpl::Function asset_function(const http::StaticFiles& files, const std::filesystem::path& site) {
    return tmpl::func([&files, site](std::string_view address) -> tmpl::FuncResult {
        std::string out(address);
        const std::string print = files.fingerprint(site, address);
        if (!print.empty()) out += "?v=" + print;
        return tmpl::Value::text(out);
    });
}

}  // namespace rendering
