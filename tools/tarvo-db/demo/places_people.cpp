// Branches in the provinces where the dealer sells, with addresses, telephone numbers and
// map positions; and the staff who use the back office.
#include "places_people.hpp"

#include <fmt/format.h>

#include <random>

namespace demo {
namespace {

// One row of TARVODB.PROV plus the area code, which is used only to make up telephone numbers and
// is not stored.
struct Province {
    const char* code;
    const char* name;
    const char* area_code;  // of the land-line numbers
};

// The first entry is also what province() falls back to. All entries are written to the province
// table, including those without a branch, such as 11 and 45.
constexpr Province kProvinces[] = {
    {"10", "กรุงเทพมหานคร", "02"}, {"11", "สมุทรปราการ", "02"}, {"12", "นนทบุรี", "02"},
    {"13", "ปทุมธานี", "02"},       {"30", "นครราชสีมา", "044"}, {"31", "บุรีรัมย์", "044"},
    {"32", "สุรินทร์", "044"},       {"33", "ศรีสะเกษ", "045"},   {"34", "อุบลราชธานี", "045"},
    {"36", "ชัยภูมิ", "044"},        {"39", "หนองบัวลำภู", "042"}, {"40", "ขอนแก่น", "043"},
    {"41", "อุดรธานี", "042"},      {"42", "เลย", "042"},        {"44", "มหาสารคาม", "043"},
    {"45", "ร้อยเอ็ด", "043"},       {"46", "กาฬสินธุ์", "043"},
};

// The two flags come last and default to true, so only the exceptions in the list need to spell
// them out. A false flag leaves the matching columns null.
struct BranchSpec {
    const char* province;
    const char* district;  // อำเภอ
    const char* subdistrict;  // ตำบล
    const char* road;
    const char* postcode;
    double lat, lon;
    // Some rows of the ERP lack a telephone number or a map position.
    bool phone = true;
    bool position = true;
};

// Keep branches of one district next to each other: add_branches compares a district only with the
// one just before it. The order also decides which random numbers each branch gets, so a row put
// in the middle changes the made-up details of those after it.
constexpr BranchSpec kBranches[] = {
    {"10", "เขตบางกะปิ", "แขวงคลองจั่น", "ถนนนวมินทร์", "10240", 13.7766, 100.6452},
    {"13", "เมืองปทุมธานี", "บางปรอก", "ถนนปทุมธานี-สามโคก", "12000", 14.0209, 100.5250},
    {"13", "คลองหลวง", "คลองหนึ่ง", "ถนนพหลโยธิน", "12120", 14.0653, 100.6463},
    {"13", "ธัญบุรี", "ประชาธิปัตย์", "ถนนรังสิต-นครนายก", "12130", 13.9925, 100.6455},
    {"13", "ลำลูกกา", "ลาดสวาย", "ถนนลำลูกกา", "12150", 13.9306, 100.7502, true, false},
    {"30", "เมืองนครราชสีมา", "ในเมือง", "ถนนมิตรภาพ", "30000", 14.9799, 102.0977},
    {"30", "ปากช่อง", "ปากช่อง", "ถนนมิตรภาพ", "30130", 14.7081, 101.4163},
    {"30", "สีคิ้ว", "สีคิ้ว", "ถนนมิตรภาพ", "30140", 14.9046, 101.7204},
    {"30", "พิมาย", "ในเมือง", "ถนนอนันตจินดา", "30110", 15.2211, 102.4940},
    {"30", "โชคชัย", "โชคชัย", "ถนนโชคชัย-เดชอุดม", "30190", 14.7254, 102.1660},
    {"30", "บัวใหญ่", "บัวใหญ่", "ถนนนิเวศรัตน์", "30120", 15.5862, 102.4262},
    {"31", "เมืองบุรีรัมย์", "ในเมือง", "ถนนจิระ", "31000", 14.9946, 103.1029},
    {"31", "นางรอง", "นางรอง", "ถนนโชคชัย-เดชอุดม", "31110", 14.6365, 102.7951},
    {"31", "ลำปลายมาศ", "ลำปลายมาศ", "ถนนสุขาภิบาล 1", "31130", 15.0121, 102.8453},
    {"31", "ประโคนชัย", "ประโคนชัย", "ถนนบุรีรัมย์-ประโคนชัย", "31140", 14.6105, 103.0806, false, true},
    {"32", "เมืองสุรินทร์", "ในเมือง", "ถนนเทศบาล 1", "32000", 14.8829, 103.4937},
    {"32", "ปราสาท", "กังแอน", "ถนนโชคชัย-เดชอุดม", "32140", 14.6403, 103.4101},
    {"32", "รัตนบุรี", "รัตนบุรี", "ถนนรัตนบุรี-สุรินทร์", "32130", 15.3181, 103.8522},
    {"32", "ศีขรภูมิ", "ระแงง", "ถนนศีขรภูมิ-สุรินทร์", "32110", 14.9461, 103.7970},
    {"36", "เมืองชัยภูมิ", "ในเมือง", "ถนนนอนเมือง", "36000", 15.8063, 102.0315},
    {"36", "ภูเขียว", "ผักปัง", "ถนนสุขาภิบาล", "36110", 16.3721, 102.1306},
    {"36", "แก้งคร้อ", "ช่องสามหมอ", "ถนนชัยภูมิ-ชุมแพ", "36150", 16.1102, 102.2581},
    {"39", "เมืองหนองบัวลำภู", "หนองบัว", "ถนนหนองบัวลำภู-เลย", "39000", 17.2043, 102.4402},
    {"39", "ศรีบุญเรือง", "เมืองใหม่", "ถนนศรีบุญเรือง-ชุมแพ", "39180", 16.9681, 102.2812},
    {"40", "เมืองขอนแก่น", "ในเมือง", "ถนนมิตรภาพ", "40000", 16.4322, 102.8236},
    {"40", "เมืองขอนแก่น", "ศิลา", "ถนนมะลิวัลย์", "40000", 16.4670, 102.7870},
    {"40", "บ้านไผ่", "ในเมือง", "ถนนเจนจบทิศ", "40110", 16.0632, 102.7302},
    {"40", "ชุมแพ", "ชุมแพ", "ถนนมะลิวัลย์", "40130", 16.5441, 102.1003},
    {"40", "น้ำพอง", "น้ำพอง", "ถนนมิตรภาพ", "40140", 16.7022, 102.8573, true, false},
    {"40", "พล", "เมืองพล", "ถนนพลรัฐ", "40120", 15.8151, 102.5984},
    {"41", "เมืองอุดรธานี", "หมากแข้ง", "ถนนทหาร", "41000", 17.4156, 102.7872},
    {"41", "กุมภวาปี", "กุมภวาปี", "ถนนประชาสโมสร", "41110", 17.1133, 103.0201},
    {"41", "บ้านดุง", "ศรีสุทโธ", "ถนนบ้านดุง-อุดรธานี", "41190", 17.7003, 103.2624},
    {"41", "หนองหาน", "หนองหาน", "ถนนอุดร-สกลนคร", "41130", 17.3631, 103.1004},
    {"42", "เมืองเลย", "กุดป่อง", "ถนนเจริญรัฐ", "42000", 17.4861, 101.7223},
    {"42", "วังสะพุง", "วังสะพุง", "ถนนมะลิวัลย์", "42130", 17.3004, 101.7702},
    {"42", "ด่านซ้าย", "ด่านซ้าย", "ถนนแก่นเท่า", "42120", 17.2801, 101.1471},
    {"44", "เมืองมหาสารคาม", "ตลาด", "ถนนนครสวรรค์", "44000", 16.1841, 103.3002},
    {"44", "พยัคฆภูมิพิสัย", "ปะหลาน", "ถนนแจ้งสนิท", "44110", 15.5203, 103.1962},
    {"44", "บรบือ", "บรบือ", "ถนนแจ้งสนิท", "44130", 16.0402, 103.1251},
    {"46", "เมืองกาฬสินธุ์", "กาฬสินธุ์", "ถนนถีนานนท์", "46000", 16.4331, 103.5062},
    {"46", "ยางตลาด", "ยางตลาด", "ถนนถีนานนท์", "46120", 16.3992, 103.3671},
    {"46", "กมลาไสย", "กมลาไสย", "ถนนกาฬสินธุ์-ร้อยเอ็ด", "46130", 16.3382, 103.5763},
    {"46", "สมเด็จ", "สมเด็จ", "ถนนกาฬสินธุ์-สกลนคร", "46150", 16.7091, 103.7442},
};

// The codes are compared by content, not by pointer. An unknown code is not reported: it yields
// the first province, so a mistyped code in kBranches would put that province's name and area code
// into the branch's address and telephone number.
const Province& province(std::string_view code) {
    for (const Province& p : kProvinces)
        if (code == p.code) return p;
    return kProvinces[0];
}

// "สาขาเมืองขอนแก่น", and for a second branch in the same district its sub-district.
std::string branch_name(const BranchSpec& b, bool second_in_district) {
    std::string_view district = b.district;
    // A district that starts with the Bangkok word for district is named as the head office, and
    // the second-branch flag is then ignored. A second such entry for the same district would get
    // the same name.
    if (district.starts_with("เขต")) return fmt::format("สำนักงานใหญ่ {}", district);
    return second_in_district ? fmt::format("สาขา{} ({})", district, b.subdistrict) : fmt::format("สาขา{}", district);
}

}  // namespace

// Fills the provinces first, then one branch row per spec in list order. add_enquiries later takes
// the branch name from the second column, so BR_NAME has to stay there. Calling this twice would
// append all rows again.
void add_branches(DataSet& data) {
    Table& provinces = data.table("TARVODB.PROV", {"PR_CODE", "PR_NAME"});
    for (const Province& p : kProvinces) provinces.rows.push_back({p.code, p.name});

    // The seed is fixed, and the branches share one sequence. A branch without a telephone number
    // or a position skips those draws, so changing a flag also changes the values of later
    // branches.
    Random rng(4000);
    Table& branches = data.table("TARVODB.BRANCH", {"PR_CODE", "BR_NAME", "ADDRESS", "MOBILE", "gps_n", "gps_e"});
    std::string_view last_district;
    for (const BranchSpec& b : kBranches) {
        const Province& p = province(b.province);
        // True only when the previous spec has the same district. The second entry for
        // เมืองขอนแก่น therefore gets its sub-district in brackets, which keeps the two names
        // apart.
        bool second = last_district == b.district;
        last_district = b.district;
        const bool capital = std::string_view(p.code) == "10";
        // The capital's specs already carry their own words for district and sub-district, so its
        // form adds none. Elsewhere the bare names get ตำบล, อำเภอ and จังหวัด in front, and a
        // village number is added.
        std::string address =
            capital ? fmt::format("{}/{} {} {} {} {} {}", rng.between(10, 999), rng.between(1, 60), b.road, b.subdistrict,
                                  b.district, p.name, b.postcode)
                    : fmt::format("{}/{} หมู่ {} {} ตำบล{} อำเภอ{} จังหวัด{} {}", rng.between(10, 499), rng.between(1, 30),
                                  rng.between(1, 15), b.road, b.subdistrict, b.district, p.name, b.postcode);
        sql::Value phone = sql::Value{};
        if (b.phone) {
            std::string_view area = p.area_code;
            // Both forms come to nine digits: a two-digit area code is followed by 3 + 4 digits, a
            // three-digit one by 3 + 3. The last group is padded with zeros, so 7 becomes 0007 or
            // 007.
            phone = area.size() == 2 ? fmt::format("{}-{:03}-{:04}", area, rng.between(100, 999), rng.below(10000))
                                     : fmt::format("{}-{:03}-{:03}", area, rng.between(200, 999), rng.below(1000));
        }
        sql::Value lat = sql::Value{}, lon = sql::Value{};
        if (b.position) {
            // Moves the point by up to 0.001 degrees either way, roughly 110 metres in latitude. A
            // draw of 1500 adds 0.0005, so 13.7766 is stored as the text "13.777100".
            lat = fmt::format("{:.6f}", b.lat + (rng.below(2001) - 1000) * 1e-6);
            lon = fmt::format("{:.6f}", b.lon + (rng.below(2001) - 1000) * 1e-6);
        }
        branches.rows.push_back({b.province, branch_name(b, second), address, phone, lat, lon});
    }
}

namespace {

// The fields map one to one to the employee columns, except the password, which add_employees
// receives separately and places after the barcode.
struct Person {
    const char* emp_id;
    const char* user;
    const char* barcode;
    const char* title;
    const char* first;
    const char* last;
    const char* nick;
    const char* status;  // "NM" employed; "RS" resigned
};

// Kept out of kStaff because its password is given by the caller, while everyone in that list gets
// a random one.
constexpr Person kDemoLogin{"EMP0001", "demo", "8850000000011", "นาย", "สมชาย", "ใจดี", "ชาย", "NM"};
constexpr Person kStaff[] = {
    {"EMP0002", "nattaya", "8850000000028", "นางสาว", "ณัฐยา", "ศรีสุข", "แนน", "NM"},
    {"EMP0003", "wichai", "8850000000035", "นาย", "วิชัย", "พรหมมา", "ชัย", "NM"},
    {"EMP0004", "kanokwan", "8850000000042", "นาง", "กนกวรรณ", "บุญมา", "กิ๊ฟ", "NM"},
    {"EMP0005", "prasit", "8850000000059", "นาย", "ประสิทธิ์", "แก้วมณี", "สิทธิ์", "RS"},
};
// Has no row in the employee table but is among the content authors, so content can name a user
// for whom no employee is found.
constexpr const char* kFormerUser = "olduser";  // left before the ERP kept its record

// Draws from std::random_device instead of the seeded Random, so these passwords differ from run
// to run while the rest of the staff rows stay the same. The characters leave out l, o, I, O, 0
// and 1, which are easily confused when read.
std::string unguessable_password() {
    static constexpr std::string_view kChars = "abcdefghijkmnpqrstuvwxyzABCDEFGHJKLMNPQRSTUVWXYZ23456789";
    std::random_device device;
    std::string out;
    for (int i = 0; i < 20; ++i) out += kChars[device() % kChars.size()];
    return out;
}

}  // namespace

// The login is added first and its name and password are also kept in data.login, so the caller
// can get at them without searching the rows. The other passwords exist only in their rows.
void add_employees(DataSet& data, const std::string& demo_password) {
    Table& employees = data.table("TARVODB.EMPLOYEE", {"EMP_ID", "US_NAME", "BARCODE", "US_PASSWD", "TNAME", "FNAME",
                                                       "LNAME", "NICK", "EM_STATUS"});
    auto add = [&](const Person& p, const std::string& password) {
        employees.rows.push_back({p.emp_id, p.user, p.barcode, password, p.title, p.first, p.last, p.nick, p.status});
    };
    add(kDemoLogin, demo_password);
    for (const Person& p : kStaff) add(p, unguessable_password());
    data.login = Login{kDemoLogin.user, demo_password};
}

// The list is built on the first call and lives until the program ends, so the reference may be
// kept. The demo login comes first and the user without an employee record last; the resigned
// employee is included too. The kStaff entries are named by index, so a person added there does
// not become an author until listed here.
const std::vector<std::string>& content_authors() {
    static const std::vector<std::string> authors = {kDemoLogin.user, kStaff[0].user, kStaff[1].user, kStaff[2].user,
                                                     kStaff[3].user, kFormerUser};
    return authors;
}

}  // namespace demo
