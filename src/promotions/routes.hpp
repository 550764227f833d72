// The promotions' and news items' actions and their back-office lists, as the route table
// declares them.
#pragma once

#include <cstdint>
#include <vector>

#include "promotions/content_form.hpp"  // content_form: the chain of the editing endpoints
#include "reflect/record.hpp"
#include "rendering/page.hpp"
#include "web/call.hpp"
#include "web/chain.hpp"
#include "web/input.hpp"
#include "web/publication_toggle.hpp"

namespace promotions {

// "/api/promotion/save" (content form): one promotion per uploaded picture.
void save_promotions(const web::Call& call, const web::FormInput& form);
// "/api/news/save" (content form): one news item with up to four pictures.
void save_news(const web::Call& call, const web::FormInput& form);
// "/api/news/update" (content form): changes an entry's texts and replaces the pictures
// that came.
void update_news(const web::Call& call, const web::FormInput& form);
// "/api/promotion/update" (content form): corrects an entry's title, date, time and
// publication state.
void correct_entry(const web::Call& call, const web::FormInput& form);

// "/api/promotion/upload-image" (multipart form with "id" and "image"): replaces an
// entry's first picture.
inline const web::Reading kPictureUpload{web::kPictureUploadBudget, web::FormBody::multipart};
void upload_entry_picture(const web::Call& call, const web::FormInput& form);

// "/api/promotion/toggle-status" (JSON {"id", "status"}): opens or closes an entry.
void toggle_entry(const web::Call& call, const web::ToggleRequest& toggle);

// "/api/promotion/delete" (JSON {"ids"} or {"id"}): removes the entries, all or none.
struct DeleteRequest {
    std::vector<std::int64_t> ids;
    std::int64_t id = 0;
};
TARVO_RECORD(DeleteRequest, ids, id)
void delete_entries(const web::Call& call, const DeleteRequest& request);

// "backend_setting/main_promotion": "Promotions", newest first; unavailable when their
// query fails.
rendering::PageResult promotion_list(const rendering::PageCall& call);
// "backend_setting/main_news": "NewsGroups" and "NewsTypes" for the editing form and the
// news items as "Promotions"; unavailable when any of the three cannot be read.
rendering::PageResult news_list(const rendering::PageCall& call);

}  // namespace promotions
