// "/api/news/update": changes an entry's texts, kind and type, records the editor, and
// replaces the pictures of the slots for which a new picture came.
#include <array>
#include <string>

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

constexpr std::string_view kUpdated = "แก้ไขข้อมูลข่าวเรียบร้อยแล้ว";
constexpr std::string_view kUpdateFailed = "เกิดข้อผิดพลาดในการบันทึกข้อมูล";

// A change of a news item (promotions.news_update.*): the pictures of the replaced slots
// only are written, the others keep their columns.
struct NewsChange {
    std::string PN_NAME, PN_DETAIL, PN_STATUS, PN_TYPE;
    std::string PN_ALLDETAIL_1, PN_ALLDETAIL_2, PN_ALLDETAIL_3, PN_ALLDETAIL_4;
    std::string US_NAMEEDIT, PN_DATEEDIT, PN_TIMEEDIT;
    std::string PN_IMG_1, PN_IMG_2, PN_IMG_3, PN_IMG_4;
    std::int64_t PN_ID = 0;
};
TARVO_RECORD(NewsChange, PN_NAME, PN_DETAIL, PN_STATUS, PN_TYPE, PN_ALLDETAIL_1, PN_ALLDETAIL_2, PN_ALLDETAIL_3,
             PN_ALLDETAIL_4, US_NAMEEDIT, PN_DATEEDIT, PN_TIMEEDIT, PN_IMG_1, PN_IMG_2, PN_IMG_3, PN_IMG_4, PN_ID)

}  // namespace

void update_news(const web::Call& call, const web::FormInput& form) {
    NewsChange change{
        .PN_NAME = news_title(form.value("PN_NAME")),
        .PN_DETAIL = form.value("PN_DETAIL"),
        .PN_STATUS = form.value("PN_STATUS"),
        .PN_TYPE = form.value("PN_TYPE"),
        .PN_ALLDETAIL_1 = form.value("PN_ALLDETAIL_1"),
        .PN_ALLDETAIL_2 = form.value("PN_ALLDETAIL_2"),
        .PN_ALLDETAIL_3 = form.value("PN_ALLDETAIL_3"),
        .PN_ALLDETAIL_4 = form.value("PN_ALLDETAIL_4"),
        .US_NAMEEDIT = staff::session_user_name(call.app, call.request),
        .PN_DATEEDIT = form.value("PN_DATEEDIT"),
        .PN_TIMEEDIT = form.value("PN_TIMEEDIT"),
        .PN_IMG_1 = {},
        .PN_IMG_2 = {},
        .PN_IMG_3 = {},
        .PN_IMG_4 = {},
        .PN_ID = form_entry_id(form.value("PN_ID")),
    };

    // Each stored picture puts its slot into the statement; a slot without a stored
    // picture keeps its column as it is.
    std::array<std::string*, sql_text::kNewsPictureSlots> slots{&change.PN_IMG_1, &change.PN_IMG_2,
                                                                &change.PN_IMG_3, &change.PN_IMG_4};
    const std::filesystem::path folder = prepare_picture_folder(call.app, kNewsPictureFolder);
    unsigned replaced = 0;
    for (int slot = 1; slot <= sql_text::kNewsPictureSlots; ++slot) {
        const auto& files = form.files("PN_IMG_" + std::to_string(slot));
        if (files.empty()) continue;
        std::string file_name = news_update_picture_name(unix_nanos(call.app.now()), slot, files.front().file_name());
        if (!web::store_picture(files.front(), folder / file_name).ok()) continue;
        replaced |= 1u << (slot - 1);
        *slots[static_cast<std::size_t>(slot - 1)] = std::move(file_name);
    }

    auto updated = call.app.db->exec(sql_text::kNewsUpdates[replaced], change);
    if (!updated.ok()) {
        logging::out("❌ Error updating news {}: {}", change.PN_ID, updated.error());
        return web::outcome(call.response, false, kUpdateFailed);
    }
    web::outcome(call.response, true, kUpdated);
}

}  // namespace promotions
