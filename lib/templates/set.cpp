// Parsing a set of files into one program, loading files and executing.
#include "templates/set.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstring>

#include "templates/builtins.hpp"
#include "templates/compile.hpp"
#include "templates/exec.hpp"
#include "templates/limits.hpp"
#include "templates/parser.hpp"

namespace tmpl {

struct Set::Impl {
    detail::FuncTable funcs;
    std::vector<std::unique_ptr<detail::ast::Tree>> trees;
    detail::Program program;
    // The size of the last page produced: the next one is most likely about as large, so
    // its room is taken at once instead of growing the text a dozen times (copying it
    // each time, and for a large page faulting in every new block).
    mutable std::atomic<std::size_t> last_size{0};
};

Set::Set(std::unique_ptr<Impl> impl) : impl_(std::move(impl)) {}
Set::Set(Set&&) noexcept = default;
Set& Set::operator=(Set&&) noexcept = default;
Set::~Set() = default;

std::string_view base_name(std::string_view path) {
    std::size_t slash = path.find_last_of("/\\");
    return slash == std::string_view::npos ? path : path.substr(slash + 1);
}

ParseResult Set::parse(std::vector<File> files, const FuncMap& funcs) {
    if (files.empty()) return {std::nullopt, "no template files to parse"};
    auto impl = std::make_unique<Impl>();
    impl->funcs = detail::make_func_table(funcs);

    // Files and defines in order, so later ones replace earlier ones; block bodies only
    // where nothing else defines the name.
    detail::TemplateMap named;
    detail::TemplateMap blocks;
    for (const File& f : files) {
        std::string name(base_name(f.name));
        detail::ParseFileResult r = detail::parse_file(name, f.text, impl->funcs);
        if (!r.error.empty()) return {std::nullopt, std::move(r.error)};
        named[name] = r.file.main.get();
        impl->trees.push_back(std::move(r.file.main));
        for (auto& d : r.file.defines) {
            named[d->name] = d.get();
            impl->trees.push_back(std::move(d));
        }
        for (auto& b : r.file.blocks) {
            blocks[b->name] = b.get();
            impl->trees.push_back(std::move(b));
        }
    }
    detail::TemplateMap templates = std::move(blocks);
    for (const auto& [name, tree] : named) templates[name] = tree;

    const detail::ast::Tree& entry = *templates.at(std::string(base_name(files.front().name)));
    detail::CompileResult c = detail::compile(entry, templates);
    if (!c.error.empty()) return {std::nullopt, std::move(c.error)};
    impl->program = std::move(c.program);
    return {Set(std::move(impl)), {}};
}

ParseResult Set::parse_files(const std::filesystem::path& root, const std::vector<std::string>& paths,
                             const FuncMap& funcs) {
    LoadResult loaded = load_files(root, paths);
    if (!loaded.ok()) return {std::nullopt, std::move(loaded.error)};
    return parse(std::move(loaded.files), funcs);
}

Status Set::execute(std::string& out, const Value& data) const {
    const std::size_t start = out.size();
    const std::size_t expected = impl_->last_size.load(std::memory_order_relaxed);
    out.reserve(start + expected + expected / 8);
    Status status{detail::execute(impl_->program, out, data)};
    // A failed run (one stopped at the size limit, say) says nothing about the next page.
    if (status.ok()) impl_->last_size.store(out.size() - start, std::memory_order_relaxed);
    return status;
}

namespace {

// Closes the descriptor on every path.
class Fd {
public:
    explicit Fd(int fd) : fd_(fd) {}
    ~Fd() {
        if (fd_ >= 0) ::close(fd_);
    }
    Fd(const Fd&) = delete;
    Fd& operator=(const Fd&) = delete;
    int get() const { return fd_; }

private:
    int fd_;
};

std::string os_error(const std::string& op, const std::string& path, int err) {
    std::string text = std::strerror(err);
    if (!text.empty() && text[0] >= 'A' && text[0] <= 'Z') text[0] = static_cast<char>(text[0] - 'A' + 'a');
    return op + " " + path + ": " + text;
}

}  // namespace

LoadResult load_files(const std::filesystem::path& root, const std::vector<std::string>& paths) {
    LoadResult r;
    for (const std::string& path : paths) {
        std::filesystem::path full = std::filesystem::path(path).is_absolute() ? std::filesystem::path(path) : root / path;
        Fd fd(::open(full.c_str(), O_RDONLY | O_CLOEXEC));
        if (fd.get() < 0) return {{}, os_error("open", path, errno)};
        struct stat st {};
        if (::fstat(fd.get(), &st) != 0) return {{}, os_error("read", path, errno)};
        if (S_ISDIR(st.st_mode)) return {{}, "read " + path + ": is a directory"};
        std::string text;
        char buf[64 * 1024];
        while (true) {
            ssize_t n = ::read(fd.get(), buf, sizeof buf);
            if (n < 0) {
                if (errno == EINTR) continue;
                return {{}, os_error("read", path, errno)};
            }
            if (n == 0) break;
            text.append(buf, static_cast<std::size_t>(n));
            if (text.size() > limits::kFileBytes) {
                return {{}, "read " + path + ": larger than " + std::to_string(limits::kFileBytes) + " bytes"};
            }
        }
        r.files.push_back(File{path, std::move(text)});
    }
    return r;
}

}  // namespace tmpl
