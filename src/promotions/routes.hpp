// The promotion and news endpoints and the providers of the back-office promotion and
// news lists, for the route table.
#pragma once

#include "web/app.hpp"
#include "web/call.hpp"
#include "web/publication_toggle.hpp"
#include "http/router.hpp"
#include "rendering/providers.hpp"

namespace promotions {

// "/api/promotion/save": one promotion per uploaded picture.
http::Handler promotion_save(const web::App& app);
// "/api/news/save": one news item with up to four pictures.
http::Handler news_save(const web::App& app);
// "/api/news/update": changes an entry's texts and replaces the pictures that came.
http::Handler news_update(const web::App& app);
// "/api/promotion/update": corrects an entry's title, date, time and publication state.
http::Handler entry_update(const web::App& app);
// "/api/promotion/upload-image": replaces an entry's first picture.
http::Handler promotion_upload_image(const web::App& app);
// "/api/promotion/toggle-status" (JSON {"id", "status"}): opens or closes an entry.
void toggle_entry(const web::Call& call, const web::ToggleRequest& toggle);
// "/api/promotion/delete": removes one or several entries, all or none.
http::Handler promotion_delete(const web::App& app);

// The providers of "backend_setting/main_promotion" and "backend_setting/main_news".
void add_page_providers(rendering::Providers& providers);

}  // namespace promotions
