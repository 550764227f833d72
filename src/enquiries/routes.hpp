// The enquiry endpoints, the data of the pages that show the form or the list, and the
// background worker, for the route table and start-up.
#pragma once

#include <string>
#include <vector>

#include "web/app.hpp"
#include "enquiries/enquiry.hpp"
#include "http/router.hpp"
#include "rendering/providers.hpp"

namespace enquiries {

// "/api/enquiry": a visitor's enquiry (public).
http::Handler enquiry_submit(const web::App& app);
// "/api/enquiry/list" (one page of the list), "/api/enquiry/follow-up",
// "/api/enquiry/delete", "/api/enquiry/export" (CSV) and "/api/enquiry/settings": the
// back office's.
http::Handler enquiry_list(const web::App& app);
http::Handler enquiry_follow_up(const web::App& app);
http::Handler enquiry_delete(const web::App& app);
http::Handler enquiry_export(const web::App& app);
http::Handler enquiry_settings(const web::App& app);

// The form's data on "model.html" and "enquiry.html" (the general form), and the list of
// "backend_setting/main_enquiry".
void add_page_providers(rendering::Providers& providers);

// The CSV file of the export, exposed for tests.
std::string enquiries_csv(const std::vector<Enquiry>& list);

}  // namespace enquiries
