// "/api/news/save": one news item with up to four pictures, one per slot.
#include <array>

#include "log/log.hpp"
#include "promotions/content_form.hpp"
#include "promotions/editing_sql.hpp"
#include "promotions/picture_folders.hpp"
#include "promotions/picture_names.hpp"
#include "promotions/routes.hpp"
#include "sql/pool.hpp"
#include "staff/auth.hpp"
#include "web/reply.hpp"
#include "web/uploaded_pictures.hpp"

namespace promotions {

namespace {

// The text names the limit of 4 itself, so it has to change together with kNewsPictureSlots.
constexpr std::string_view kTooManyPictures = "สามารถอัพโหลดรูปภาพได้สูงสุด 4 รูปเท่านั้น";
constexpr std::string_view kSaved = "บันทึกข้อมูลข่าวเสร็จเรียบร้อยแล้ว";
constexpr std::string_view kSaveFailed = "เกิดข้อผิดพลาดในการบันทึกข้อมูล";

// A new news item's row (promotions.news_insert): the texts as the form sent them, an
// empty picture slot as empty text.
struct NewNewsItem {
    std::string PN_NAME, PN_DETAIL, PN_DATE, PN_TIME, PN_STATUS, PN_TYPE, PN_STATUSCLOSE, US_NAME;
    std::string PN_ALLDETAIL_1, PN_ALLDETAIL_2, PN_ALLDETAIL_3, PN_ALLDETAIL_4;
    std::string PN_IMG_1, PN_IMG_2, PN_IMG_3, PN_IMG_4;
};
// The fields stand in another order than the markers of kNewsInsert, so it is the names that tie a
// value to its marker and must stay equal to them.
TARVO_RECORD(NewNewsItem, PN_NAME, PN_DETAIL, PN_DATE, PN_TIME, PN_STATUS, PN_TYPE, PN_STATUSCLOSE, US_NAME,
             PN_ALLDETAIL_1, PN_ALLDETAIL_2, PN_ALLDETAIL_3, PN_ALLDETAIL_4, PN_IMG_1, PN_IMG_2, PN_IMG_3, PN_IMG_4)

}  // namespace

void save_news(const web::Call& call, const web::FormInput& form) {
    const auto& pictures = content_pictures(form);
    // Checked before the folder is prepared or a file is stored, so a refused request leaves
    // nothing behind. It also keeps the index into slots below within its four elements.
    if (pictures.size() > static_cast<std::size_t>(sql_text::kNewsPictureSlots)) {
        return web::outcome(call.response, false, kTooManyPictures);
    }

    // The author is taken from the session, not from the form. Only the title is shortened; the
    // other texts go on as sent.
    NewNewsItem item{
        .PN_NAME = news_title(form.value("PN_NAME")),
        .PN_DETAIL = form.value("PN_DETAIL"),
        .PN_DATE = form.value("PN_DATE"),
        .PN_TIME = form.value("PN_TIME"),
        .PN_STATUS = form.value("PN_STATUS"),
        .PN_TYPE = form.value("PN_TYPE"),
        .PN_STATUSCLOSE = form.value("PN_STATUSCLOSE"),
        .US_NAME = staff::session_user_name(call.app, call.request),
        .PN_ALLDETAIL_1 = form.value("PN_ALLDETAIL_1"),
        .PN_ALLDETAIL_2 = form.value("PN_ALLDETAIL_2"),
        .PN_ALLDETAIL_3 = form.value("PN_ALLDETAIL_3"),
        .PN_ALLDETAIL_4 = form.value("PN_ALLDETAIL_4"),
        .PN_IMG_1 = {},
        .PN_IMG_2 = {},
        .PN_IMG_3 = {},
        .PN_IMG_4 = {},
    };
    // A picture that cannot be stored leaves its slot empty; the item is saved anyway.
    std::array<std::string*, sql_text::kNewsPictureSlots> slots{&item.PN_IMG_1, &item.PN_IMG_2, &item.PN_IMG_3,
                                                                &item.PN_IMG_4};
    const std::filesystem::path folder = prepare_picture_folder(call.app, kNewsPictureFolder);
    // A picture's position decides its column, and a failure does not move the later ones up: if
    // the second of three cannot be stored, PN_IMG_1 and PN_IMG_3 are filled and PN_IMG_2 stays
    // empty.
    for (std::size_t i = 0; i < pictures.size(); ++i) {
        std::string file_name = news_save_picture_name(unix_nanos(call.app.now()), i, pictures[i].file_name());
        // The name enters the row only after the file is stored, so a column does not name a
        // picture whose storing failed. The path is built before the move empties file_name.
        if (web::store_picture(pictures[i], folder / file_name).ok()) *slots[i] = std::move(file_name);
    }

    // The date and time were not checked above; a text that the database cannot convert fails here
    // and is answered with kSaveFailed, the details going to the log.
    auto inserted = call.app.db->exec(sql_text::kNewsInsert, item);
    if (!inserted.ok()) {
        logging::out("❌ Error saving news: {}", inserted.error());
        return web::outcome(call.response, false, kSaveFailed);
    }
    web::outcome(call.response, true, kSaved);
}

}  // namespace promotions
