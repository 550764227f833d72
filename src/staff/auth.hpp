// Who may use the back office: the login and logout routes, the gate in front of the
// back-office pages and the check in front of the back-office endpoints.
#pragma once

#include <string>

#include "web/app.hpp"
#include "web/chain.hpp"
#include "http/router.hpp"

namespace staff {

// "/login": checks the employee against the ERP and writes the session cookie, then goes
// to the back-office page named in the form's "next" (see return_path), else the dashboard.
http::Handler login(const web::App& app);
// "/logout": deletes the session cookie.
http::Handler logout(const web::App& app);

// The back-office page a login may return to: next itself when it is a page path of the
// back office ("/backend_setting/…", no "..", "//", "\\", "?", "#" or control characters,
// neither the login page nor the folder itself); otherwise empty. Nothing else is followed, so a crafted link cannot send
// staff to another site after they log in.
std::string return_path(std::string_view next);

// The page gate: true when the request has a valid back-office session (logged as
// admitted); otherwise it logs the refusal, answers with a redirect to the login page
// (naming the page asked for in "next", so the login can return there) and returns false.
bool page_gate(const web::App& app, const http::Request& request, http::Response& response);

// The endpoint check, first step of every back-office endpoint: true when the request has
// a valid back-office session; otherwise it logs the refusal, answers 401 and returns false.
// A session's request that would change data and names another origin than the site's
// (Origin, else Referer) is refused with 403. Every answer gets back_office_headers.
bool endpoint_check(const web::App& app, const http::Request& request, http::Response& response);

// The chain of a back-office endpoint: the endpoint check above comes before everything
// else (a request without a valid session is refused 401 before its method is looked at).
web::Chain only_staff(web::Chain chain);

// What every back-office answer carries: not stored by the browser (Cache-Control:
// no-store), shown in no frame of another origin (frame-ancestors 'self', SAMEORIGIN).
void back_office_headers(http::Response& response);

// The user name of the request's session: the author or editor of what the request writes.
std::string session_user_name(const web::App& app, const http::Request& request);

}  // namespace staff
