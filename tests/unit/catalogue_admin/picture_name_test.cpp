// The stored file name of a model's picture: the parts in their order, the extension as
// the client named it, and no way out of the pictures folder.
#include "catalogue_admin/picture_name.hpp"

#include <gtest/gtest.h>

namespace {

using catalogue_admin::PictureNameParts;

TEST(PictureName, UploadedExtension) {
    struct Case {
        std::string_view uploaded;
        std::string_view ext;
    } const cases[] = {
        {"IMG 01.JPG", ".JPG"},
        {"C:\\photos\\IMG 01.JPG", ".JPG"},
        {"../../car.png", ".png"},
        {"archive.tar.gz", ".gz"},
        {"photo", ""},
        {"folder.v2/photo", ""},       // the dot is in a folder, not in the name
        {"folder.v2\\photo", ""},
        {".hidden", ".hidden"},
        {"trailing.", "."},
        {"", ""},
    };
    for (const auto& c : cases) EXPECT_EQ(catalogue_admin::uploaded_extension(c.uploaded), c.ext) << c.uploaded;
}

TEST(PictureName, BuildsTheNameFromTheKeyFamilyModelAndExtension) {
    struct Case {
        PictureNameParts parts;
        std::string_view name;
    } const cases[] = {
        {{"HON", "002", "F01", "NF110", "Wave 110i", "C:\\photos\\IMG 01.JPG"}, "pd_HON_002_F01_NF110_Wave_110i.JPG"},
        {{"HON", "002", "F01", "NF110", "", "car.png"}, "pd_HON_002_F01_NF110_.png"},
        {{"HON", "002", "F01", "NF110", "Wave", "photo"}, "pd_HON_002_F01_NF110_Wave"},
        // Folder separators and the characters some file systems refuse become "_",
        // inside the extension too.
        {{"HON", "002", "F01", "a/b", "Wave", "../../car.png"}, "pd_HON_002_F01_a_b_Wave.png"},
        {{"HON", "002", "F01", "..\\..\\x", "m", "car.png"}, "pd_HON_002_F01_.._.._x_m.png"},
        {{"H:N", "0*2", "F?1", "\"t\"", "<m>|", "x.p:g"}, "pd_H_N_0_2_F_1__t___m__.p_g"},
        {{"HON", "002", "F 01", "NF 110", "a  b", "my pic.J PG"}, "pd_HON_002_F_01_NF_110_a__b.J_PG"},
        // Thai letters, tabs and other punctuation stay.
        {{"HON", "002", "F01", "NF110", "เวฟ\t110", "x.jpg"}, "pd_HON_002_F01_NF110_เวฟ\t110.jpg"},
    };
    for (const auto& c : cases) {
        std::string name = catalogue_admin::product_picture_name(c.parts);
        EXPECT_EQ(name, c.name);
        EXPECT_EQ(name.find_first_of("/\\"), std::string::npos) << name;
    }
}

}  // namespace
