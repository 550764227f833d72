// A model's picture: stored directly in images/ under a name made from the model's key,
// recorded in PD_IMG, with the checks in their order and each failure's reply.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <optional>

#include "catalogue_site.hpp"
#include "http/multipart.hpp"
#include "pictures/variants.hpp"
#include "temp_dir.hpp"
#include "test_picture.hpp"

namespace catalogue_admin_testing {
namespace {

namespace fs = std::filesystem;
using Strings = std::vector<std::string>;
using testing_support::read_file;

// Posts multipart forms to the upload endpoint and checks three results together: the reply, the
// files below the site folder and the rows of the model table. The forms come from upload(), which
// fills in a default key, so a test states just the value it changes. An accepted upload is
// checked, written to images/ and then recorded in the database, in that order. Hence refusals
// leave neither file nor row, write failures leave no row, and a database failure leaves the file
// behind.
constexpr std::string_view kUpload = "/api/upload_product_image";
// A real PNG, because the endpoint decodes what it receives. Tests also send it under names ending
// in .jpg: the stored extension comes from the uploaded name, not from the content.
const std::string kPicture = testing_support::test_png("picture bytes");

// With these defaults and "car.jpg" the stored name is pd_HON_002_F01_NF110_Wave_110i.jpg, which
// many tests spell out, so changing a default breaks them. The model text is optional: nullopt
// leaves the field out of the form.
struct Values {
    std::string brand = "HON", serie = "002", fml = "F01", tech = "NF110";
    std::optional<std::string> model = "Wave 110i";
};

// The four key fields are sent even when their value is empty, and the part is declared image/jpeg
// whatever the file name says.
MultipartBuilder upload(const Values& v, std::string_view file_name, std::string_view content = kPicture) {
    MultipartBuilder form;
    form.field("brand", v.brand).field("serie", v.serie).field("fml", v.fml).field("tech", v.tech);
    if (v.model) form.field("model", *v.model);
    form.file("image", file_name, content, "image/jpeg");
    return form;
}

class PictureUpload : public CatalogueSite {
protected:
    // The files below the site folder, without the WebP variants made beside pictures.
    Strings site_files() const {
        Strings out;
        // Names are relative to the site folder, such as "images/car.png". Folders are skipped, so
        // an empty images/ counts as no file.
        for (const auto& entry : fs::recursive_directory_iterator(site_.site())) {
            const std::string name = fs::relative(entry.path(), site_.site()).string();
            if (!entry.is_directory() && !pictures::is_variant_name(name)) out.push_back(name);
        }
        // Directory iteration has no defined order; sorting makes the list comparable with a fixed
        // one.
        std::sort(out.begin(), out.end());
        return out;
    }
};

TEST_F(PictureUpload, StoresThePictureUnderItsModelsNameAndRecordsIt) {
    // Of the client's Windows path only the extension survives, with its capitals kept. The blank
    // in "Wave 110i" becomes an underscore.
    Reply r = post_multipart(kUpload, upload({}, "C:\\photos\\IMG 01.JPG"));
    EXPECT_EQ(r.status, 200);
    EXPECT_EQ(r.body, R"({"status":"success", "filename":"pd_HON_002_F01_NF110_Wave_110i.JPG"})");
    EXPECT_EQ(r.header("Content-Type"), "application/json");
    EXPECT_EQ(read_file(images() / "pd_HON_002_F01_NF110_Wave_110i.JPG"), kPicture);
    // A first picture shows the model; it has no type yet.
    EXPECT_EQ(models(), Strings{"NF110|HON|002|∅|O|pd_HON_002_F01_NF110_Wave_110i.JPG"});

    // The folder did not exist: it was made rwxr-xr-x (less the process's mask).
    mode_t mask = ::umask(0);
    ::umask(mask);
    // umask can be read only by setting it, so it was set to 0 and put back at once. With a mask
    // of 022 the expected mode is 0755, with 077 it is 0700.
    EXPECT_EQ(fs::status(images()).permissions(), fs::perms(0755 & ~mask));
}

TEST_F(PictureUpload, MakesWebpVariantsBesideThePictureFromThatPicture) {
    // The check's decoding serves the store: each upload's variants are its own picture's.
    struct Case {
        int width, height;
        std::vector<int> widths;
    };
    // The three uploads share one stored name, so each must replace the variants of the one
    // before. The expected widths end with the picture's own: 900 pixels give 480 and 900, but no
    // 960.
    const Case cases[] = {{1200, 800, {480, 960, 1200}}, {900, 300, {480, 900}}, {1200, 800, {480, 960, 1200}}};
    for (const Case& c : cases) {
        const std::string picture = testing_support::test_png(std::to_string(c.height), c.width, c.height);
        ASSERT_EQ(post_multipart(kUpload, upload({}, "car.png", picture)).status, 200);
        for (int width : c.widths) {
            const std::string variant = read_file(images() / pictures::variant_name("pd_HON_002_F01_NF110_Wave_110i.png", width));
            const pictures::Derived again = pictures::derive(variant);
            EXPECT_EQ(again.width, width);
            // The height tells which upload a variant was made from: at width 480, the 1200×800
            // picture gives 480 * 800 / 1200 = 320, the 900×300 one gives 160. A variant left over
            // from the previous upload would fail here.
            EXPECT_EQ(again.height, width * c.height / c.width) << width;
        }
    }
}

TEST_F(PictureUpload, WhatDoesNotDecodeAsAPictureIs400AndWritesNothing) {
    const std::string png = testing_support::test_png("cut", 64, 64);
    // The second content is the first half of a PNG: it begins as a picture does but ends early,
    // so looking at the first bytes would not be enough to refuse it.
    for (const std::string& content : {std::string("MZ\x90\0 not a picture"), png.substr(0, png.size() / 2)}) {
        const Reply r = post_multipart(kUpload, upload({}, "รูป รถ.png", content));
        EXPECT_EQ(r.status, 400);
        // The reply repeats the uploaded name as sent, with its Thai letters and its blank.
        EXPECT_EQ(r.body, "ไฟล์ \"รูป รถ.png\" ไม่ใช่รูปภาพที่เปิดได้ หรือไฟล์เสียหาย (รับไฟล์ JPEG, PNG, WebP, GIF และ AVIF)\n");
        EXPECT_EQ(r.header("Content-Type"), "text/plain; charset=utf-8");
        EXPECT_TRUE(site_files().empty());
        EXPECT_TRUE(models().empty());
    }
}

// 587 KB that would take 320 MiB to decode (a progressive JPEG of 10,000 × 10,000 pixels,
// within the pixel limit): refused from its header, with a text that asks for a smaller
// picture.
TEST_F(PictureUpload, APictureTooCostlyToDecodeIs400AskingForASmallerOne) {
    const std::string hostile = testing_support::black_picture(10000, 10000, ".jpg[interlace]");
    const Reply r = post_multipart(kUpload, upload({}, "big.jpg", hostile));
    EXPECT_EQ(r.status, 400);
    // The reply gives the dimensions read from the header, so the user learns how large the
    // picture was.
    EXPECT_EQ(r.body,
              "ไฟล์ \"big.jpg\" เป็นรูปภาพขนาดใหญ่เกินกว่าที่ระบบเปิดได้ (10000×10000 พิกเซล) "
              "กรุณาย่อขนาดรูปแล้วอัปโหลดอีกครั้ง\n");
    EXPECT_TRUE(site_files().empty());
    EXPECT_TRUE(models().empty());
}

// Slashes, backslashes and blanks become underscores while dots stay, so "..\\..\\x" turns into
// ".._.._x", which is a plain part of a name and no path. The model text is trimmed first, then
// its inner blanks are replaced one by one: "  Click  160 " gives "Click__160". Without a model
// text the name ends in "NF110_", and an upload named "photo" gets no extension.
TEST_F(PictureUpload, TheStoredNameNeverLeavesTheImagesFolder) {
    struct Case {
        Values values;
        const char* uploaded;
        const char* stored;
        const char* tech_row;  // PRODUCT_TECHNAME as stored
    } const cases[] = {
        {{}, "../../car.png", "pd_HON_002_F01_NF110_Wave_110i.png", "NF110"},
        {{}, "C:\\photos\\car.png", "pd_HON_002_F01_NF110_Wave_110i.png", "NF110"},
        {{.tech = "a/b"}, "car.png", "pd_HON_002_F01_a_b_Wave_110i.png", "a/b"},
        {{.tech = "..\\..\\x"}, "car.png", "pd_HON_002_F01_.._.._x_Wave_110i.png", "..\\..\\x"},
        {{.fml = "../.."}, "car.png", "pd_HON_002_.._.._NF110_Wave_110i.png", "NF110"},
        {{.model = std::nullopt}, "car.png", "pd_HON_002_F01_NF110_.png", "NF110"},
        {{.model = "  Click  160 "}, "photo", "pd_HON_002_F01_NF110_Click__160", "NF110"},
    };
    for (const auto& c : cases) {
        // Rows and folder are cleared before each case, so the lists below hold just what this
        // upload made.
        site_.db().run("DELETE FROM CONFIG.NEWPXR_PRODUCTDATAUPDATE");
        fs::remove_all(images());
        Reply r = post_multipart(kUpload, upload(c.values, c.uploaded));
        EXPECT_EQ(r.status, 200) << c.stored << ": " << r.body;
        EXPECT_EQ(r.body, std::string(R"({"status":"success", "filename":")") + c.stored + "\"}");
        EXPECT_EQ(site_files(), Strings{(fs::path("images") / c.stored).string()}) << c.stored;
        // The row keeps the model code as sent, "a/b" for example; the replacement of characters
        // applies to the file name alone.
        EXPECT_EQ(models(), Strings{std::string(c.tech_row) + "|HON|002|∅|O|" + c.stored}) << c.stored;
    }
}

TEST_F(PictureUpload, AnotherExtensionMakesAnotherFileAndTheSameNameIsOverwritten) {
    // The row starts hidden (C), with type S and another picture, so the check at the end can show
    // that the upsert leaves type and status alone.
    given("INSERT INTO CONFIG.NEWPXR_PRODUCTDATAUPDATE VALUES ('NF110', 'HON', '002', 'S', 'C', 'old.jpg')");
    ASSERT_EQ(post_multipart(kUpload, upload({}, "first.jpg", testing_support::test_png("first picture, longer"))).status, 200);
    ASSERT_EQ(post_multipart(kUpload, upload({}, "second.PNG", testing_support::test_png("second"))).status, 200);
    ASSERT_EQ(post_multipart(kUpload, upload({}, "third.PNG", testing_support::test_png("third"))).status, 200);
    // The .jpg stays on disk although the row now names the .PNG. Capitals sort before small
    // letters, hence .PNG comes first.
    EXPECT_EQ(site_files(),
              (Strings{"images/pd_HON_002_F01_NF110_Wave_110i.PNG", "images/pd_HON_002_F01_NF110_Wave_110i.jpg"}));
    EXPECT_EQ(read_file(images() / "pd_HON_002_F01_NF110_Wave_110i.jpg"), testing_support::test_png("first picture, longer"));
    EXPECT_EQ(read_file(images() / "pd_HON_002_F01_NF110_Wave_110i.PNG"), testing_support::test_png("third"));  // emptied, then written
    // Only the picture changes: a hidden model stays hidden.
    EXPECT_EQ(models(), Strings{"NF110|HON|002|S|C|pd_HON_002_F01_NF110_Wave_110i.PNG"});
}

TEST_F(PictureUpload, APictureBeyondTheMemoryBudgetStreamsToDisk) {
    // The text alone is 4096 bytes longer than 10 MiB, so the uploaded file is certain to be
    // larger than that.
    const std::string big = testing_support::test_png(std::string(10 * 1024 * 1024 + 4096, 'b'));
    Reply r = post_multipart(kUpload, upload({}, "big.jpg", big));
    EXPECT_EQ(r.status, 200) << r.body;
    // Compared inside EXPECT_TRUE so that a mismatch does not print two strings of more than 10
    // MiB.
    EXPECT_TRUE(read_file(images() / "pd_HON_002_F01_NF110_Wave_110i.jpg") == big);
}

TEST_F(PictureUpload, RefusesInTheOrderFileThenValues) {
    struct Case {
        const char* what;
        MultipartBuilder form;
        const char* reply;
    };
    MultipartBuilder values_only;
    values_only.field("brand", "HON").field("serie", "002").field("fml", "F01").field("tech", "NF110");
    MultipartBuilder nothing;
    // An unrelated field keeps the body a proper multipart form, so the refusal is about the
    // missing file and not about the format.
    nothing.field("other", "x");
    MultipartBuilder wrong_field;
    wrong_field.field("brand", "HON").field("serie", "002").field("fml", "F01").field("tech", "NF110");
    wrong_field.file("picture", "car.png", kPicture);
    // The form with neither file nor values gets the image error, which shows that the file is
    // looked for first. The cases with a missing value carry a good file and so reach the second
    // check; a value of blanks counts as missing.
    const Case cases[] = {
        {"no file but every value", values_only, "Error retrieving image\n"},
        {"no file and no values", nothing, "Error retrieving image\n"},
        {"the file in another field", wrong_field, "Error retrieving image\n"},
        {"fml left out", upload({.fml = ""}, "car.png"), "Missing required parameters\n"},
        {"tech only blanks", upload({.tech = " \t "}, "car.png"), "Missing required parameters\n"},
        {"brand left out", upload({.brand = ""}, "car.png"), "Missing required parameters\n"},
        {"serie left out", upload({.serie = ""}, "car.png"), "Missing required parameters\n"},
    };
    for (const auto& c : cases) {
        Reply r = post_multipart(kUpload, c.form);
        EXPECT_EQ(r.status, 400) << c.what;
        EXPECT_EQ(r.body, c.reply) << c.what;
        EXPECT_EQ(r.header("Content-Type"), "text/plain; charset=utf-8") << c.what;
    }
    // A refused request must not even create the folder.
    EXPECT_FALSE(fs::exists(images()));
    EXPECT_TRUE(writes().empty());
}

TEST_F(PictureUpload, ABodyThatIsNotAMultipartFormIsA400WithTheReadersText) {
    // post_form sends the same values url-encoded, so the kind of body is the one thing wrong with
    // this request.
    Reply r = post_form(kUpload, {{"brand", "HON"}, {"serie", "002"}, {"fml", "F01"}, {"tech", "NF110"}});
    EXPECT_EQ(r.status, 400);
    EXPECT_EQ(r.body, "request Content-Type is not multipart/form-data\n");
    EXPECT_EQ(r.header("Content-Type"), "text/plain; charset=utf-8");
    EXPECT_GT(r.body.size(), 1u);
    EXPECT_TRUE(r.body.ends_with("\n"));
    EXPECT_FALSE(fs::exists(images()));
    EXPECT_TRUE(writes().empty());
}

TEST_F(PictureUpload, FailuresToWriteThePictureAre500sAndTouchNoRow) {
    // The faults below block exactly this path, so it must match the name built from the default
    // Values and "car.jpg".
    const fs::path stored = images() / "pd_HON_002_F01_NF110_Wave_110i.jpg";
    struct Case {
        const char* what;
        std::function<void()> fault;
        const char* reply;
    } const cases[] = {
        {"images is a file, not a folder", [&] { std::ofstream(images()) << "not a folder"; },
         "Error saving image\n"},
        {"the name is taken by a folder", [&] { fs::create_directories(stored); }, "Error saving image\n"},
        {"the disk is full", [&] {
             // On Linux /dev/full can be opened, but writing to it fails with "no space left". The
             // failure therefore comes while copying and gets a different reply from the two cases
             // where the file cannot be opened.
             fs::create_directories(images());
             fs::create_symlink("/dev/full", stored);
         },
         "Error copying image\n"},
    };
    for (const auto& c : cases) {
        // Clears the previous case's fault, whether it is a file, a folder or a link. remove_all
        // deletes the link itself and does not follow it to the device.
        fs::remove_all(images());
        c.fault();
        Reply r = post_multipart(kUpload, upload({}, "car.jpg"));
        EXPECT_EQ(r.status, 500) << c.what;
        EXPECT_EQ(r.body, c.reply) << c.what;
    }
    EXPECT_TRUE(writes().empty());
}

TEST_F(PictureUpload, ADatabaseFailureAfterTheCopyKeepsTheFile) {
    // The trigger rejects the upsert, which comes after the picture has been written; that is why
    // the file is found below and the row is not.
    fail_models_when("PRODUCT_TECHNAME", "NF110");
    Reply r = post_multipart(kUpload, upload({}, "car.jpg"));
    EXPECT_EQ(r.status, 500);
    EXPECT_EQ(r.body, "Database update failed\n");
    EXPECT_EQ(r.header("Content-Type"), "text/plain; charset=utf-8");
    EXPECT_EQ(read_file(images() / "pd_HON_002_F01_NF110_Wave_110i.jpg"), kPicture);
    EXPECT_TRUE(models().empty());
}

TEST_F(PictureUpload, NamesWithControlCharactersAreRefusedAndNothingIsStored) {
    const Strings before = site_files();
    struct Case {
        const char* what;
        Values values;
        std::string file_name;
    };
    Values nul_model;
    // The length of 7 is given explicitly to keep the NUL after the six characters of "x.html";
    // built from the literal alone, the string would end before it.
    nul_model.model = std::string("x.html\0", 7);
    Values newline_tech;
    newline_tech.tech = "NF110\nX";
    // Besides control characters, names that are not valid UTF-8 get the same reply. The bytes ED
    // A0 80 would encode U+D800, a surrogate, which UTF-8 does not allow.
    const Case cases[] = {
        {"a NUL in the model text", nul_model, "a.png"},
        {"a line break in the model code", newline_tech, "a.png"},
        {"an escape in the file name", Values{}, "a\x1b.png"},
        {"a file name that is no UTF-8", Values{}, "\xff\xfe.png"},
        {"a lone surrogate in the file name", Values{}, "a\xed\xa0\x80.png"},
    };
    for (const Case& c : cases) {
        Reply r = post_multipart(kUpload, upload(c.values, c.file_name));
        EXPECT_EQ(r.status, 400) << c.what;
        EXPECT_EQ(r.body, "Names must not hold control characters\n") << c.what;
    }
    EXPECT_EQ(site_files(), before);
    EXPECT_TRUE(models().empty());
}

TEST_F(PictureUpload, AnUploadBeyondTheLimitIsRefusedWith413AndLeavesNothing) {
    // Set before the first request, which starts the server.
    site_.app().upload_limit = 1 << 20;  // UPLOAD_MAX_MB=1
    const Strings before = site_files();
    // Twice the limit, and not a picture at all: the 413 shows that the size is judged before the
    // content.
    Reply r = post_multipart(kUpload, upload({}, "big.jpg", std::string(2 << 20, 'x')));
    EXPECT_EQ(r.status, 413);
    EXPECT_EQ(r.body, "Request Entity Too Large: at most 1 MiB per request\n");
    EXPECT_EQ(site_files(), before);
    EXPECT_TRUE(models().empty());
    // Nothing of the refused body may stay counted as spooled, and the small upload that follows
    // shows that the server still accepts requests under the same limit.
    EXPECT_EQ(http::spooled_bytes(), 0u);
    EXPECT_EQ(post_multipart(kUpload, upload({}, "small.jpg")).status, 200);
}

}  // namespace
}  // namespace catalogue_admin_testing
