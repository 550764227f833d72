// The streaming multipart reader: fields and files, boundaries that hide in content,
// delivery in pieces of any size, limits and errors, spooling and its clean-up.
#include "http/multipart.hpp"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <stdlib.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

// The boundary has 25 characters, dashes of its own among them. In a body it stands after two more
// dashes and, between parts, after a line break, which makes a delimiter of 29 bytes.
const std::string kBoundary = "----WebKitFormBoundaryX3b";
const std::string kContentType = "multipart/form-data; boundary=" + kBoundary;

// The value ends without a line break, because the CRLF in front of the next boundary belongs to
// the delimiter. form() adds it.
std::string field(const std::string& name, const std::string& value) {
    return "Content-Disposition: form-data; name=\"" + name + "\"\r\n\r\n" + value;
}

// The names go into the header as they are, so a test that wants a quote inside a name has to
// write the escaped form itself.
std::string file(const std::string& name, const std::string& file_name, const std::string& content,
                 const std::string& type = "image/png") {
    return "Content-Disposition: form-data; name=\"" + name + "\"; filename=\"" + file_name +
           "\"\r\nContent-Type: " + type + "\r\n\r\n" + content;
}

// Builds the body as it goes over the wire: "--boundary", CRLF, part, CRLF for each part, then
// "--boundary--". Nothing follows the closing dashes unless the epilogue brings it, and with no
// parts only the closing boundary is left.
std::string form(const std::vector<std::string>& parts, const std::string& preamble = "",
                 const std::string& epilogue = "", const std::string& boundary = kBoundary) {
    std::string out = preamble;
    for (const auto& p : parts) out += "--" + boundary + "\r\n" + p + "\r\n";
    out += "--" + boundary + "--" + epilogue;
    return out;
}

// Reads until a read gives zero bytes, the sign of the end. A part of 6000 bytes takes several
// rounds with this buffer, so reading on from the last position is tested as well. A failed read
// is recorded and what came before it is returned.
std::string read_all(const http::FilePart& part) {
    auto reader = part.open();
    std::string out;
    char buf[1000];
    for (;;) {
        http::ReadResult r = reader->read(buf, sizeof buf);
        EXPECT_TRUE(r.ok()) << r.error;
        if (r.bytes == 0 || !r.ok()) return out;
        out.append(buf, r.bytes);
    }
}

// The source lives only as long as this call, so the result must own or hold open all its content.
// The defaults are a memory budget of 1 MiB and an empty spool path.
http::MultipartResult parse(const std::string& body, std::size_t piece = SIZE_MAX, std::size_t budget = 1 << 20,
                            const std::string& content_type = kContentType, const fs::path& spool = {}) {
    http::StringBodySource source(body, piece);
    return http::read_multipart(source, content_type, budget, spool);
}

// The small sizes cut the delimiter in changing places: even pieces of 13 bytes spread its 29
// bytes over three reads or more. SIZE_MAX sets no limit to a piece.
const std::size_t kPieces[] = {1, 2, 3, 5, 7, 13, 64, 4096, SIZE_MAX};

// File names come back just as the client sent them, with "C:\photos\" or "../../" in front, so
// whoever stores a file has to choose its name. A repeated name keeps its values and files in the
// order of the body.
TEST(Multipart, FieldsAndFilesInOrderWhateverThePieceSize) {
    const std::string body = form({
        field("PN_NAME", "โปรโมชั่น ปีใหม่"),
        file("PN_IMAGES", "C:\\photos\\IMG 01.JPG", "first\r\nimage"),
        field("PN_NAME", "second value"),
        file("PN_IMAGES", "../../b.png", "second", "image/jpeg"),
        file("PN_IMAGES[]", "c.gif", ""),
        field("empty", ""),
    });
    for (std::size_t piece : kPieces) {
        SCOPED_TRACE(piece);
        auto r = parse(body, piece);
        ASSERT_TRUE(r.ok()) << r.error;
        EXPECT_EQ(r.form.value("PN_NAME"), "โปรโมชั่น ปีใหม่");
        EXPECT_EQ(r.form.values("PN_NAME"), (std::vector<std::string>{"โปรโมชั่น ปีใหม่", "second value"}));
        EXPECT_EQ(r.form.value("empty"), "");
        // A field that was not sent is nullopt, while one sent empty is "". Callers can tell the
        // two apart.
        EXPECT_EQ(r.form.value("missing"), std::nullopt);
        EXPECT_TRUE(r.form.files("missing").empty());
        EXPECT_TRUE(r.form.files("PN_NAME").empty());

        const auto& images = r.form.files("PN_IMAGES");
        ASSERT_EQ(images.size(), 2u);
        EXPECT_EQ(images[0].file_name(), "C:\\photos\\IMG 01.JPG");
        EXPECT_EQ(images[0].content_type(), "image/png");
        EXPECT_EQ(images[0].size(), 12u);
        EXPECT_EQ(read_all(images[0]), "first\r\nimage");
        EXPECT_EQ(images[1].file_name(), "../../b.png");
        EXPECT_EQ(images[1].content_type(), "image/jpeg");
        EXPECT_EQ(read_all(images[1]), "second");

        const auto& bracketed = r.form.files("PN_IMAGES[]");
        // The brackets are part of the name, so this file is not among those of "PN_IMAGES". It
        // has a file name and no content, and still counts as a file of zero bytes.
        ASSERT_EQ(bracketed.size(), 1u);
        EXPECT_EQ(bracketed[0].file_name(), "c.gif");
        EXPECT_EQ(bracketed[0].size(), 0u);
        EXPECT_EQ(read_all(bracketed[0]), "");
    }
}

TEST(Multipart, ContentThatOnlyLooksLikeABoundaryStaysContent) {
    // Near misses in turn: the boundary with a letter after it, only its first ten characters, the
    // whole of it without a line break before it, loose CRs and LFs, and a line padded with 300
    // blanks. The final CR stands right before the delimiter's own CRLF, so the scanner must give
    // back the first CR and match from the second.
    const std::string tricky = "\r\n--" + kBoundary + "x and \r\n--" + kBoundary.substr(0, 10) + " and --" + kBoundary +
                               "\r\n and \r\r\n\n\r\n\r\n and a boundary with too much padding: \r\n--" + kBoundary +
                               std::string(300, ' ') + "\r\nend\r";
    // The value begins and ends with a line break of its own, and both must survive beside those
    // of the format. The preamble holds a line that only starts like the boundary, and the
    // epilogue names the boundary again after the end.
    const std::string body = form({file("f", "t.bin", tricky), field("v", "\r\n" + tricky + "\r\n")},
                                  "preamble\r\n--" + kBoundary + "not-a-boundary\r\n", "\r\nepilogue --" + kBoundary);
    for (std::size_t piece : kPieces) {
        SCOPED_TRACE(piece);
        auto r = parse(body, piece);
        ASSERT_TRUE(r.ok()) << r.error;
        ASSERT_EQ(r.form.files("f").size(), 1u);
        EXPECT_EQ(read_all(r.form.files("f")[0]), tricky);
        EXPECT_EQ(r.form.value("v"), "\r\n" + tricky + "\r\n");
    }
}

TEST(Multipart, BoundaryLineFormsAndContentTypeSpellings) {
    // Blanks after a boundary, a first boundary without a line break before it, a close
    // boundary without a final line break.
    const std::string padded = "--b1\r\n" + field("a", "1") + "\r\n--b1 \t \r\n" + field("b", "2") + "\r\n--b1--";
    // Blanks and tabs between the boundary and its line break are skipped when they are few. The
    // 300 blanks of the test above are too many and make the line content.
    auto r = parse(padded, 3, 100, "multipart/form-data; boundary=b1");
    ASSERT_TRUE(r.ok()) << r.error;
    EXPECT_EQ(r.form.value("a"), "1");
    EXPECT_EQ(r.form.value("b"), "2");

    // The media type and the parameter's name are read in any letter case, and other parameters
    // are passed over. Quotes allow blanks and colons in a boundary, and a backslash inside them
    // escapes a quote: "q\"q" means q"q.
    const std::pair<std::string, std::string> spellings[] = {
        {"multipart/form-data; boundary=\"a b:c\"", "a b:c"},
        {"Multipart/Form-Data; charset=utf-8; BOUNDARY=XyZ", "XyZ"},
        {"multipart/form-data;boundary=\"q\\\"q\"", "q\"q"},
    };
    for (const auto& [content_type, boundary] : spellings) {
        auto s = parse(form({field("k", "v")}, "", "", boundary), 7, 100, content_type);
        ASSERT_TRUE(s.ok()) << content_type << ": " << s.error;
        EXPECT_EQ(s.form.value("k"), "v") << content_type;
    }
    EXPECT_TRUE(http::is_multipart_form(" MULTIPART/form-data ; boundary=x"));
    EXPECT_FALSE(http::is_multipart_form("multipart/mixed; boundary=x"));
}

TEST(Multipart, PartHeadersNamesAndFileNames) {
    // In a quoted name a backslash escapes only a quote here, so the backslashes of a Windows path
    // stay. A header line that starts with a blank continues the one before. The filename* form is
    // percent-encoded UTF-8, where %E0%B8%81 is one Thai letter.
    const std::string body = form({
        "Content-Disposition: form-data; name=\"a\\\"b\"\r\n\r\nquoted",
        "content-disposition: FORM-DATA; NAME=plain;\r\n\r\ntoken",
        "Content-Disposition: form-data;\r\n name=\"folded\"\r\n\r\ncontinued",
        "Content-Disposition: form-data; name=\"up\"; filename=\"C:\\dir\\a \\\"q\\\".png\"\r\n\r\nx",
        "Content-Disposition: form-data; name=\"thai\"; filename*=UTF-8''%E0%B8%81.png\r\n\r\ny",
        "Content-Disposition: form-data; name=\"image\"; filename=\"\"\r\nContent-Type: application/octet-stream"
        "\r\n\r\n",
        "Content-Disposition: form-data\r\n\r\nno name",
        "Content-Disposition: attachment; name=\"att\"\r\n\r\nnot a field",
        "Content-Type: text/plain\r\n\r\nno disposition",
        "\r\nno headers at all",
    });
    auto r = parse(body, 5);
    ASSERT_TRUE(r.ok()) << r.error;
    EXPECT_EQ(r.form.value("a\"b"), "quoted");
    EXPECT_EQ(r.form.value("plain"), "token");
    EXPECT_EQ(r.form.value("folded"), "continued");
    ASSERT_EQ(r.form.files("up").size(), 1u);
    EXPECT_EQ(r.form.files("up")[0].file_name(), "C:\\dir\\a \"q\".png");
    EXPECT_EQ(r.form.files("up")[0].content_type(), "");
    ASSERT_EQ(r.form.files("thai").size(), 1u);
    EXPECT_EQ(r.form.files("thai")[0].file_name(), "ก.png");
    // A file input left empty is no file.
    EXPECT_TRUE(r.form.files("image").empty());
    // The empty file input is kept as an empty value instead, so the form still shows that the
    // field was sent.
    EXPECT_EQ(r.form.value("image"), "");
    EXPECT_EQ(r.form.value("att"), std::nullopt);
    // The four values are a"b, plain, folded and image; the two files are up and thai. The four
    // parts without a usable name or with another disposition are dropped without failing the
    // form.
    EXPECT_EQ(r.form.all_values().size(), 4u);
    EXPECT_EQ(r.form.all_files().size(), 2u);
}

// Delivers its text in one read and fails on the next, like a connection lost halfway. What does
// not fit the first buffer is never sent, so the text has to be short.
class FailingSource final : public http::BodySource {
public:
    explicit FailingSource(std::string head) : head_(std::move(head)) {}
    http::ReadResult read(char* buf, std::size_t size) override {
        // Zero bytes with an error text is a failure; zero bytes without one is the normal end of
        // a body.
        if (sent_) return {0, "connection reset by peer"};
        sent_ = true;
        std::size_t n = std::min(size, head_.size());
        std::memcpy(buf, head_.data(), n);
        return {n, {}};
    }

private:
    std::string head_;
    bool sent_ = false;
};

TEST(Multipart, MalformedBodiesAndLimitsAreErrors) {
    const std::string start = "--" + kBoundary + "\r\n";
    std::string many_parts;
    // The loop runs to kParts inclusive and so makes one part more than the limit allows.
    for (std::size_t i = 0; i <= http::multipart_limits::kParts; ++i) many_parts += start + field("p", "v") + "\r\n";
    many_parts += "--" + kBoundary + "--";

    using E = http::MultipartError;
    struct Case {
        std::string what, content_type, body, error;
        http::MultipartError kind;  // what the endpoints answer 400 (malformed) or 413 (too large) for
    };
    // Each row pairs the exact message with its kind. In the last one neither value is over
    // kValueBytes, each having half of it, so the limit must hold for the form as a whole and not
    // for a single value.
    const Case cases[] = {
        {"JSON", "application/json", "{}", "request Content-Type is not multipart/form-data", E::not_multipart},
        {"no content type", "", "", "request Content-Type is not multipart/form-data", E::not_multipart},
        {"no boundary", "multipart/form-data", form({}), "multipart/form-data request has no usable boundary",
         E::no_boundary},
        {"empty boundary", "multipart/form-data; boundary=", form({}),
         "multipart/form-data request has no usable boundary", E::no_boundary},
        {"too long boundary", "multipart/form-data; boundary=" + std::string(201, 'b'), "",
         "multipart/form-data request has no usable boundary", E::no_boundary},
        {"empty body", kContentType, "", "multipart body ended before its final boundary", E::truncated},
        {"no final boundary", kContentType, start + field("a", "value"),
         "multipart body ended before its final boundary", E::truncated},
        {"cut after boundary", kContentType, start + field("a", "v") + "\r\n--" + kBoundary,
         "multipart body ended before its final boundary", E::truncated},
        {"cut inside headers", kContentType, start + "Content-Disposition: form-data; na",
         "multipart body ended before its final boundary", E::truncated},
        {"header without colon", kContentType, form({"Content-Disposition form-data\r\n\r\nx"}),
         "malformed header in a multipart part", E::bad_header},
        {"continuation first", kContentType, form({" name=\"x\"\r\n\r\nx"}), "malformed header in a multipart part",
         E::bad_header},
        {"unterminated quote", kContentType, form({"Content-Disposition: form-data; name=\"x\r\n\r\nx"}),
         "malformed Content-Disposition in a multipart part", E::bad_disposition},
        {"huge headers", kContentType, form({"X-Big: " + std::string(20000, 'a') + "\r\n" + field("a", "b")}),
         "multipart part headers too large", E::head_too_large},
        {"too many parts", kContentType, many_parts, "multipart form has too many parts", E::too_many_parts},
        {"values too large", kContentType,
         form({field("a", std::string(http::multipart_limits::kValueBytes / 2, 'x')),
               field("b", std::string(http::multipart_limits::kValueBytes / 2, 'y'))}),
         "multipart form values too large", E::values_too_large},
    };
    for (const auto& c : cases) {
        auto r = parse(c.body, 4096, 1 << 20, c.content_type);
        EXPECT_EQ(r.error, c.error) << c.what;
        EXPECT_EQ(r.kind, c.kind) << c.what;
        // Used as an exclusive or: each kind in the table is either malformed or too large, never
        // both and never neither, so that exactly one answer fits.
        EXPECT_TRUE(http::is_malformed(r.kind) != http::is_too_large(r.kind)) << c.what;
        // A failed read hands out no partial form, even where complete parts came before the
        // error.
        EXPECT_TRUE(r.form.all_values().empty() && r.form.all_files().empty()) << c.what;
    }

    // The body also lacks its final boundary, but the source's own error must win: its text is
    // passed on unchanged and the kind is not truncated.
    FailingSource failing(start + field("a", "b"));
    auto r = http::read_multipart(failing, kContentType, 100);
    EXPECT_EQ(r.error, "connection reset by peer");
    EXPECT_EQ(r.kind, E::body_unreadable);
}

// Open file descriptors of this process.
std::size_t open_fds() {
    // The descriptor that the iterator opens on the folder is counted too. It is there on each
    // call, so only differences between two counts mean anything.
    std::size_t n = 0;
    for ([[maybe_unused]] const auto& e : fs::directory_iterator("/proc/self/fd")) ++n;
    return n;
}

class TempDir {
public:
    TempDir() {
        // mkdtemp writes the final name over the six X in place, so the pattern must be a string
        // of its own that can be changed.
        std::string pattern = (fs::temp_directory_path() / "tarvo-test-XXXXXX").string();
        path_ = ::mkdtemp(pattern.data());
    }
    ~TempDir() { fs::remove_all(path_); }
    const fs::path& path() const { return path_; }
    bool empty() const { return fs::is_empty(path_); }

private:
    fs::path path_;
};

TEST(Multipart, FilesBeyondTheBudgetSpoolAndLeaveNothingBehind) {
    TempDir spool;
    // Memory is held in blocks of at least 4 KiB: the first file holds 8 KiB of the budget.
    const std::string a(6000, 'a'), b(6000, 'b'), c(1000, 'c');
    // The budget below is 10000 bytes. The first file takes 8192 of them and leaves 1808: too
    // little for the 6000 of the second, enough for the 1000 of the third. Spooling one file
    // therefore does not send the later ones to disk.
    const std::string body = form({file("f", "a", a), file("f", "b", b), file("f", "c", c)});
    const std::size_t fds_before = open_fds();
    std::optional<http::FilePart> kept;
    {
        auto r = parse(body, SIZE_MAX, 10000, kContentType, spool.path());
        ASSERT_TRUE(r.ok()) << r.error;
        const auto& files = r.form.files("f");
        ASSERT_EQ(files.size(), 3u);
        EXPECT_FALSE(files[0].spooled());
        EXPECT_TRUE(files[1].spooled());
        EXPECT_FALSE(files[2].spooled());  // the rest of the budget still holds it
        EXPECT_EQ(read_all(files[0]), a);
        EXPECT_EQ(read_all(files[1]), b);
        EXPECT_EQ(read_all(files[2]), c);
        EXPECT_EQ(files[1].size(), 6000u);
        // A spooled file costs one open descriptor, and it has no name in the folder. The
        // descriptor is the only way to its content, and the disk space is freed when it is
        // closed.
        EXPECT_EQ(open_fds(), fds_before + 1);
        EXPECT_TRUE(spool.empty()) << "spooled files have no name";
        kept = files[1];
    }
    // A copy of a part keeps its content alive after the form is gone.
    EXPECT_EQ(read_all(*kept), b);
    // This was the last holder of the spooled file, so its descriptor must close here.
    kept.reset();
    EXPECT_EQ(open_fds(), fds_before);

    // Every piece size spools the same content; a failed read releases what it spooled.
    for (std::size_t piece : kPieces) {
        // A budget of 500 bytes is below the smallest file of 1000, so all three spool.
        auto r = parse(body, piece, 500, kContentType, spool.path());
        ASSERT_TRUE(r.ok()) << r.error;
        for (const auto& [f, content] : {std::pair{0, a}, std::pair{1, b}, std::pair{2, c}}) {
            EXPECT_TRUE(r.form.files("f")[f].spooled());
            EXPECT_EQ(read_all(r.form.files("f")[f]), content) << piece;
        }
    }
    // Ten bytes less cut into the closing boundary, after the files have been spooled. The failed
    // result is still alive when the descriptors are counted, so the reader itself must have let
    // go of them and not the result's destructor.
    auto cut = parse(body.substr(0, body.size() - 10), 7, 0, kContentType, spool.path());
    EXPECT_FALSE(cut.ok());
    EXPECT_EQ(open_fds(), fds_before);

    auto unwritable = parse(body, SIZE_MAX, 0, kContentType, spool.path() / "missing");
    // Only the beginning is compared, since the rest of the message tells the cause.
    EXPECT_EQ(unwritable.error.rfind("could not store an upload: ", 0), 0u) << unwritable.error;
    EXPECT_EQ(unwritable.kind, http::MultipartError::storage) << "the server's failure, not the client's";
}

TEST(Multipart, AFileLargerThanTheInMemoryLimitSpoolsWhateverTheBudget) {
    TempDir spool;
    // Exactly the limit stays in memory and one byte more goes to disk. The budget of 64 MiB
    // leaves the size of the single file as the only reason to spool.
    const std::string small(http::multipart_limits::kFileInMemoryBytes, 's');
    const std::string large(http::multipart_limits::kFileInMemoryBytes + 1, 'l');
    auto r = parse(form({file("f", "small", small), file("f", "large", large)}), 4096, 64 << 20, kContentType,
                   spool.path());
    ASSERT_TRUE(r.ok()) << r.error;
    const auto& files = r.form.files("f");
    ASSERT_EQ(files.size(), 2u);
    EXPECT_FALSE(files[0].spooled());
    EXPECT_TRUE(files[1].spooled());
    EXPECT_EQ(read_all(files[0]), small);
    EXPECT_EQ(read_all(files[1]), large);
}

// Read in binary so that bytes compare exactly. A file that cannot be opened gives an empty
// string, not an error.
std::string file_content(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}

TEST(Multipart, SpoolFilesTogetherStayWithinTheProcesssBudget) {
    // This budget is shared by the whole process. Two uploads of 300 KiB make 600 and fit into
    // 700, a third would make 900 and is refused.
    http::set_spool_budget(700 * 1024);
    const std::string big(300 * 1024, 'x');  // beyond the in-memory limit: spooled
    const std::string body = form({file("PN_IMAGES", "a.png", big)});
    {
        auto first = parse(body);
        auto second = parse(body);
        ASSERT_TRUE(first.ok() && second.ok()) << first.error << second.error;
        EXPECT_EQ(http::spooled_bytes(), 2 * big.size());
        auto third = parse(body);  // while the first two are held: beyond the budget
        EXPECT_FALSE(third.ok());
        EXPECT_TRUE(third.spool_full()) << third.error;
        EXPECT_EQ(third.error, http::kSpoolFull);
        // The refused result still exists here, so its share must have been given back when the
        // read failed.
        EXPECT_EQ(http::spooled_bytes(), 2 * big.size()) << "a refused spool keeps no share";
    }
    EXPECT_EQ(http::spooled_bytes(), 0u);
    EXPECT_TRUE(parse(body).ok()) << "the room is free again once the uploads are gone";
    // The setting outlasts the test, so the normal budget is put back for those that run after it.
    http::set_spool_budget(http::multipart_limits::kSpoolBytes);
}

TEST(Multipart, CopyToCreatesOrEmptiesTheTargetAndNamesTheFailingStage) {
    TempDir dir;
    const std::string big(5000, 'z');
    auto r = parse(form({file("m", "m.png", "in memory"), file("s", "s.png", big)}), SIZE_MAX, 100, kContentType,
                   dir.path());
    ASSERT_TRUE(r.ok()) << r.error;
    const http::FilePart& mem = r.form.files("m")[0];
    const http::FilePart& spooled = r.form.files("s")[0];
    ASSERT_TRUE(spooled.spooled());

    const fs::path target = dir.path() / "out.png";
    {
        // The old content is longer than either new one, so a store that wrote over it without
        // emptying the file would leave a tail of x.
        std::ofstream(target) << std::string(10000, 'x');
    }
    EXPECT_TRUE(mem.copy_to(target).ok());
    EXPECT_EQ(file_content(target), "in memory");
    // The umask can only be read by setting it, so the lambda sets 0 and puts the old one back at
    // once. Only the write permission for others is compared: a umask of 022 turns 0666 into 0644,
    // which lacks it.
    EXPECT_EQ(fs::status(target).permissions() & fs::perms::others_write,
              (fs::perms(0666 & ~[] { mode_t m = ::umask(0); ::umask(m); return m; }()) & fs::perms::others_write));
    EXPECT_TRUE(spooled.copy_to(target).ok());
    EXPECT_EQ(file_content(target), big);

    // Both kinds of part must report the stages alike. A missing folder fails when the target is
    // created, while /dev/full can be opened but refuses what is written to it, so the failure
    // comes at the copy stage.
    for (const http::FilePart* part : {&mem, &spooled}) {
        auto missing = part->copy_to(dir.path() / "no-such-folder" / "x.png");
        EXPECT_EQ(missing.stage, http::FilePart::CopyStage::create);
        EXPECT_NE(missing.error.find("no-such-folder"), std::string::npos) << missing.error;
        auto full = part->copy_to("/dev/full");
        EXPECT_EQ(full.stage, http::FilePart::CopyStage::copy);
        EXPECT_FALSE(full.error.empty());
    }
}

TEST(Multipart, AStoredSpoolFileTakesTheNameAndReplacesTheOldFileInOneStep) {
    TempDir dir;
    const std::string big(5000, 'n');
    auto r = parse(form({file("s", "s.png", big)}), SIZE_MAX, 100, kContentType, dir.path());
    ASSERT_TRUE(r.ok()) << r.error;
    const http::FilePart& spooled = r.form.files("s")[0];
    ASSERT_TRUE(spooled.spooled());

    const fs::path target = dir.path() / "picture.png";
    { std::ofstream(target) << "old picture"; }
    // Opened before the store, this descriptor stays with the old file even when its name passes
    // to another one.
    int old_reader = ::open(target.c_str(), O_RDONLY | O_CLOEXEC);
    ASSERT_GE(old_reader, 0);

    ASSERT_TRUE(spooled.copy_to(target).ok());
    EXPECT_EQ(file_content(target), big);
    // Whoever had the old picture open still reads it whole: it was replaced, not emptied.
    char buf[32] = {};
    // "old picture" has 11 bytes. An emptied file would give 0 here, and one overwritten in place
    // would give bytes of the new picture.
    EXPECT_EQ(::pread(old_reader, buf, sizeof buf, 0), 11);
    EXPECT_EQ(std::string(buf, 11), "old picture");
    ::close(old_reader);

    struct stat stored {};
    ASSERT_EQ(::stat(target.c_str(), &stored), 0);
    // One link means that the target is the file's only name and no temporary one is left. The
    // mode must be what a newly created file would get under the umask, not the narrower one
    // temporary files often have.
    EXPECT_EQ(stored.st_nlink, 1u);
    mode_t mask = ::umask(0);
    ::umask(mask);
    EXPECT_EQ(stored.st_mode & 0777, 0666 & ~mask);

    // A second store of the same upload is a file of its own.
    const fs::path second = dir.path() / "second.png";
    ASSERT_TRUE(spooled.copy_to(second).ok());
    EXPECT_EQ(file_content(second), big);
    struct stat other {};
    ASSERT_EQ(::stat(second.c_str(), &other), 0);
    // Different inode numbers prove two separate files. If both names led to one file, a later
    // change to one picture would show in the other.
    EXPECT_NE(other.st_ino, stored.st_ino);

    // Nothing else is left in the folder: no temporary names, no spool files.
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(dir.path())) names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, (std::vector<std::string>{"picture.png", "second.png"}));
}

TEST(Multipart, ASpoolFileOnAnotherFileSystemIsCopied) {
    TempDir dir;
    const fs::path other_fs = "/dev/shm";
    struct stat spool_dev {}, other_dev {};
    // The test needs two different devices, because a file cannot be linked or renamed from one
    // file system to another. Then copying the bytes is the only way left.
    if (::stat(dir.path().c_str(), &spool_dev) != 0 || ::stat(other_fs.c_str(), &other_dev) != 0 ||
        spool_dev.st_dev == other_dev.st_dev || ::access(other_fs.c_str(), W_OK) != 0)
        GTEST_SKIP() << "no writable folder on another file system";
    const std::string big(5000, 'c');
    auto r = parse(form({file("s", "s.png", big)}), SIZE_MAX, 100, kContentType, dir.path());
    ASSERT_TRUE(r.ok()) << r.error;
    const fs::path target = other_fs / ("tarvo-multipart-test-" + std::to_string(::getpid()) + ".png");
    auto stored = r.form.files("s")[0].copy_to(target);
    std::string content = file_content(target);
    // Removed before the assertions, since a failed ASSERT leaves the test at once and this folder
    // is not cleaned up by TempDir.
    fs::remove(target);
    ASSERT_TRUE(stored.ok()) << stored.error;
    EXPECT_EQ(content, big);
}

// A body made on the fly: one file part of `size` bytes, no more than a piece in memory.
class GeneratedUpload final : public http::BodySource {
public:
    explicit GeneratedUpload(std::uint64_t size) : size_(size) {
        // file() with empty content gives only the headers, and read() lets the generated bytes
        // follow them.
        head_ = "--" + kBoundary + "\r\n" + file("big", "big.bin", "", "application/octet-stream");
        tail_ = "\r\n--" + kBoundary + "\r\n" + field("after", "yes") + "\r\n--" + kBoundary + "--\r\n";
        // Content that tests the scanner: line breaks, dashes and boundary beginnings.
        for (std::size_t i = 0; pattern_.size() < 65537 + 1000; ++i) {
            // After each 997 steps comes a line break, two dashes and the first i % 25 characters
            // of the boundary. That is at most 24 of the 25, so the scanner must begin a match and
            // give it up again.
            if (i % 997 == 0) pattern_ += "\r\n--" + kBoundary.substr(0, i % kBoundary.size());
            pattern_.push_back(static_cast<char>((i * 2654435761u) >> 24));
        }
    }
    std::uint64_t hash() const { return hash_; }

    http::ReadResult read(char* buf, std::size_t size) override {
        std::size_t n = 0;
        // Fills the buffer from the head, the generated content and the tail in turn, and one call
        // may cross from one to the next. When all three are used up it returns zero bytes, the
        // end of the body.
        while (n < size) {
            if (head_pos_ < head_.size()) {
                buf[n++] = head_[head_pos_++];
            } else if (done_ < size_) {
                std::size_t take = static_cast<std::size_t>(std::min<std::uint64_t>(size - n, size_ - done_));
                for (std::size_t i = 0; i < take; ++i) {
                    char c = pattern_[(done_ + i) % pattern_.size()];
                    buf[n + i] = c;
                    // Only the file's content is hashed, not the head or the tail, so that the sum
                    // can be compared with one taken over the stored copy.
                    hash_ = (hash_ ^ static_cast<unsigned char>(c)) * 1099511628211ull;
                }
                n += take;
                done_ += take;
            } else if (tail_pos_ < tail_.size()) {
                buf[n++] = tail_[tail_pos_++];
            } else {
                break;
            }
        }
        return {n, {}};
    }

private:
    std::uint64_t size_;
    std::string head_, tail_, pattern_;
    std::size_t head_pos_ = 0, tail_pos_ = 0;
    std::uint64_t done_ = 0;
    // The test below starts its own sum from the same number and uses the same multiplier. Change
    // them only together.
    std::uint64_t hash_ = 1469598103934665603ull;
};

std::uint64_t status_kib(const char* key) {
    std::ifstream in("/proc/self/status");
    std::string line;
    while (std::getline(in, line)) {
        // stoull skips the blanks after the key and stops at the unit, so "VmRSS:   5120 kB" gives
        // 5120. A key that is not found gives 0.
        if (line.rfind(key, 0) == 0) return std::stoull(line.substr(std::strlen(key)));
    }
    return 0;
}

// TARVO_BIG_UPLOAD_MB=1024 runs it with a gigabyte.
TEST(Multipart, HundredsOfMegabytesStreamWithMemoryBoundedByTheBudget) {
    const char* mb = std::getenv("TARVO_BIG_UPLOAD_MB");
    const std::uint64_t kSize = (mb ? std::strtoull(mb, nullptr, 10) : 200ull) * 1024 * 1024;
    constexpr std::size_t kBudget = 10 * 1024 * 1024;
    TempDir dir;
    // Start the peak count afresh ("5" resets VmHWM to the current RSS).
    { std::ofstream("/proc/self/clear_refs") << "5"; }
    // Taken after the peak was reset, so the growth counted at the end is that of this test alone.
    const std::uint64_t rss_before = status_kib("VmRSS:");
    const std::size_t fds_before = open_fds();
    {
        GeneratedUpload upload(kSize);
        auto r = http::read_multipart(upload, kContentType, kBudget, dir.path());
        ASSERT_TRUE(r.ok()) << r.error;
        ASSERT_EQ(r.form.files("big").size(), 1u);
        const http::FilePart& big = r.form.files("big")[0];
        EXPECT_TRUE(big.spooled());
        EXPECT_EQ(big.size(), kSize);
        EXPECT_EQ(r.form.value("after"), "yes");

        const fs::path target = dir.path() / "copy.bin";
        ASSERT_TRUE(big.copy_to(target).ok());
        EXPECT_EQ(fs::file_size(target), kSize);
        std::ifstream in(target, std::ios::binary);
        std::vector<char> buf(1 << 20);
        std::uint64_t hash = 1469598103934665603ull;
        // The last block is usually shorter than the buffer, which makes read() report failure
        // although bytes arrived. Testing gcount() as well keeps that block in the sum.
        while (in.read(buf.data(), static_cast<std::streamsize>(buf.size())) || in.gcount() > 0) {
            for (std::streamsize i = 0; i < in.gcount(); ++i)
                hash = (hash ^ static_cast<unsigned char>(buf[static_cast<std::size_t>(i)])) * 1099511628211ull;
        }
        EXPECT_EQ(hash, upload.hash());
        // The copy has to go before the end, where the folder must be empty.
        fs::remove(target);
    }
    // The peak stays on record after the memory is released, so it can be read once the upload is
    // gone.
    const std::uint64_t peak_growth_kib = status_kib("VmHWM:") - rss_before;
    RecordProperty("peak_growth_kib", std::to_string(peak_growth_kib));
    // The budget of 10 MiB plus 4 MiB for buffers and the rest makes 14336 KiB, far below the 200
    // MiB of the default upload. A reader that held the file in memory would fail here.
    EXPECT_LT(peak_growth_kib, (kBudget + 4 * 1024 * 1024) / 1024);
    EXPECT_EQ(open_fds(), fds_before);
    EXPECT_TRUE(dir.empty());
}

}  // namespace
