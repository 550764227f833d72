#include "staff/auth.hpp"

#include <memory>

#include "staff/auth_sql.hpp"
#include "web/input.hpp"
#include "staff/login_device.hpp"
#include "staff/login_throttle.hpp"
#include "web/origin.hpp"
#include "web/reply.hpp"
#include "staff/session.hpp"
#include "staff/staff_sessions.hpp"
#include "http/reply.hpp"
#include "http/url.hpp"
#include "log/log.hpp"
#include "sql/pool.hpp"

namespace staff {
namespace {

constexpr std::string_view kLoginPage = "/backend_setting/index.html";
constexpr std::string_view kLandingPage = "/backend_setting/main.html";
constexpr std::string_view kBackOffice = "/backend_setting/";

// One row of the employee table as the login reads it.
struct Employee {
    std::string EMP_ID, US_NAME, BARCODE, US_PASSWD, TNAME, FNAME, LNAME, NICK;
};

struct LookupResult {
    std::optional<Employee> employee;  // nullopt with no error: nobody matched
    std::string error;
};

// RTRIM: trailing blanks only.
std::string_view without_trailing_blanks(std::string_view text) {
    while (!text.empty() && text.back() == ' ') text.remove_suffix(1);
    return text;
}

LookupResult find_employee(const web::App& app, const std::string& user, const std::string& password) {
    auto rows = app.db->query(sql_text::kEmployeeLogin, {user, user, password});
    if (!rows.ok()) return {std::nullopt, rows.error().message};
    constexpr std::size_t kPasswordColumn = 3;
    for (const sql::Row& row : rows.value()) {
        // The database compared the password under its collation, which on SQL Server is
        // usually case-insensitive: only a password equal letter for letter logs in.
        if (row.is_null(kPasswordColumn) || row.text(kPasswordColumn) != without_trailing_blanks(password)) continue;
        sql::RowReader r(row);
        Employee e{r.plain(), r.plain(), r.plain(), r.plain(), r.plain(), r.plain(), r.plain(), r.plain()};
        // A text field cannot hold NULL: such a row fails the lookup instead of logging in a
        // half-known employee.
        if (!r.ok()) return {std::nullopt, "employee row holds NULL in a required column"};
        return {std::move(e), {}};
    }
    return {};
}

// The employees the typed user name or barcode belongs to. An empty text names nobody,
// even where the ERP holds empty barcodes: counting it against all of them would let one
// guesser hold many staff members back at once.
sql::Result<std::vector<std::string>> employees_of_login(const web::App& app, const std::string& user) {
    if (without_trailing_blanks(user).empty()) return std::vector<std::string>{};
    auto rows = app.db->query(sql_text::kEmployeesOfLogin, {user, user});
    if (!rows.ok()) return rows.error();
    std::vector<std::string> employees;
    for (const sql::Row& row : rows.value()) {
        if (!row.is_null(0)) employees.push_back(row.text(0));
    }
    return employees;
}

bool changes_state(const http::Request& request) {
    return request.method != "GET" && request.method != "HEAD" && request.method != "OPTIONS";
}

// A request that would change data with a staff member's cookie from a page of another
// origin is refused: a browser names that page in Origin or Referer.
bool refused_as_cross_origin(const web::App& app, const http::Request& request, http::Response& response) {
    if (!changes_state(request) || web::from_own_origin(request, app.origins)) return false;
    std::string_view named = request.header("Origin");
    logging::out("🔒 Cross-origin request refused for path: {} (from {})", request.path,
                 named.empty() ? request.header("Referer") : named);
    web::plain_error(response, 403, http::reason_phrase(403));
    return true;
}

void log_refusal(const http::Request& request, const Session& session) {
    logging::out("🔒 Unauthorized access: No session found for path: {} (Session Values: {})", request.path,
                 logging::map(session.values));
}

// Whether the request's session lets a staff member in. An ended session is refused as
// one without a session is (its reason logged first).
enum class Admission {
    admitted,
    no_session,  // none, or no valid back-office session
    ended,       // signed, but ended since: logged out, or no longer employed
    unknown,     // signed, but the database cannot say whether it was ended
};

struct Admitted {
    Session session;
    Admission admission;
};

Admitted admit(const web::App& app, const http::Request& request) {
    Session session = app.sessions->read(request);
    if (!session.has_back_office_user()) return {std::move(session), Admission::no_session};
    if (!app.staff) return {std::move(session), Admission::admitted};
    const std::string employee = session.get("user_id");
    const auto generation = StaffSessions::generation_of(session.get(kSessionGeneration));
    const StaffSessions::State state =
        generation ? app.staff->state(employee, *generation) : StaffSessions::State::ended;
    switch (state) {
        case StaffSessions::State::current:
            return {std::move(session), Admission::admitted};
        case StaffSessions::State::unknown:
            return {std::move(session), Admission::unknown};
        case StaffSessions::State::ended:
        case StaffSessions::State::not_employed:
            break;
    }
    logging::out("🔒 Session of user {} refused for path: {} ({})", employee, request.path,
                 state == StaffSessions::State::ended ? "ended by a logout" : "no longer employed");
    return {std::move(session), Admission::ended};
}

// The answer while the database cannot say whether a session was ended.
void answer_cannot_check(http::Response& response) {
    response.headers.set("Retry-After", "60");
    web::plain_error(response, 503, http::reason_phrase(503));
}

// The login page, with the message to show and the page to return to afterwards.
std::string login_page(std::string_view error, std::string_view next) {
    std::string target(kLoginPage);
    char separator = '?';
    for (auto [name, value] : {std::pair{"error", error}, std::pair{"next", next}}) {
        if (value.empty()) continue;
        target += separator;
        target += name;
        target += '=';
        target += http::encode_component(value);
        separator = '&';
    }
    return target;
}

}  // namespace

std::string return_path(std::string_view next) {
    if (!next.starts_with(kBackOffice) || next == kBackOffice || next == kLoginPage) return {};
    for (char c : next) {
        if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F || c == '\\' || c == '?' || c == '#') return {};
    }
    if (next.find("//") != std::string_view::npos || next.find("/..") != std::string_view::npos) return {};
    return std::string(next);
}

http::Handler login(const web::App& app) {
    auto throttle = std::make_shared<LoginThrottle>();
    return [&app, throttle](http::Request& request, http::Response& response) {
        back_office_headers(response);
        if (request.method != "POST") return http::redirect(request, response, 303, kLoginPage);

        // Two short fields: a longer body is refused unread, whatever it would spool.
        auto form = web::FormInput::read(request, web::kFieldsMultipartBudget, web::FormBody::any, web::kLoginBodyBytes);
        if (form.status == 413) return web::answer_read_failure(response, form, web::kLoginBodyBytes);
        std::string user = form.input.value("USER");
        std::string password = form.input.value("PASS");
        std::string next = return_path(form.input.value("next"));
        logging::out("Login attempt for user: {}", user);

        auto employees = employees_of_login(app, user);
        if (!employees.ok()) {
            logging::out("❌ Database error during login for '{}': {}", user, employees.error());
            return http::redirect(request, response, 303, login_page("db", next));
        }
        const std::optional<LoginDevice> device = read_login_device(*app.sessions, request, app.now());
        const LoginThrottle::Attempt attempt{employees.value(), user, request.remote,
                                             device ? std::string_view(device->id) : std::string_view(),
                                             device ? std::string_view(device->employee) : std::string_view()};

        // Guessing passwords at speed: after repeated failures the password is not even
        // looked at until the wait is over. The answer does not say how long that is, so
        // a guesser cannot time the next try to the second.
        if (auto wait = throttle->wait(attempt, app.now()); wait.count() > 0) {
            logging::out("🔒 Login refused for '{}': too many failed attempts, next try in {} s", user, wait.count());
            return http::redirect(request, response, 303, login_page("throttled", next));
        }

        LookupResult found = find_employee(app, user, password);
        if (!found.error.empty()) {
            logging::out("❌ Database error during login for '{}': {}", user, found.error);
            return http::redirect(request, response, 303, login_page("db", next));
        }
        if (!found.employee) {
            throttle->failed(attempt, app.now());
            logging::out("❌ Login failed: User '{}' not found or invalid password.", user);
            return http::redirect(request, response, 303, login_page("invalid", next));
        }
        throttle->succeeded(attempt);
        const Employee& e = *found.employee;
        // The session is signed in the employee's current generation: a later logout ends it.
        std::int64_t generation = 0;
        if (app.staff) {
            auto current = app.staff->current_generation(e.EMP_ID);
            if (!current.ok()) {
                logging::out("❌ Database error during login for '{}': {}", user, current.error());
                return http::redirect(request, response, 303, login_page("db", next));
            }
            generation = current.value();
        }
        logging::out("✅ Login successful for: {} ({} {})", e.US_NAME, e.FNAME, e.LNAME);

        Session session = app.sessions->read(request);
        session.set("user_id", e.EMP_ID);
        session.set("user_name", e.US_NAME);
        session.set("full_name", e.FNAME + " " + e.LNAME);
        if (app.staff) session.set(std::string(kSessionGeneration), std::to_string(generation));
        if (std::string error = app.sessions->save(session, response); !error.empty()) {
            logging::out("❌ Failed to save session for {}: {}", user, error);
        } else {
            logging::out("💾 Session saved for user: {}", e.US_NAME);
            save_login_device(*app.sessions, request, response, e.EMP_ID, app.now());
        }
        http::redirect(request, response, 303, next.empty() ? std::string(kLandingPage) : next);
    };
}

http::Handler logout(const web::App& app) {
    return [&app](http::Request& request, http::Response& response) {
        back_office_headers(response);
        if (app.sessions->read(request).has_back_office_user() && refused_as_cross_origin(app, request, response)) return;
        // Ends the session on the server too, so a copy of the cookie opens nothing: every
        // session of this staff member ends (a session already ended ends nothing more).
        if (app.staff) {
            const Admitted admitted = admit(app, request);
            if (admitted.admission == Admission::admitted || admitted.admission == Admission::unknown) {
                const std::string employee = admitted.session.get("user_id");
                if (auto ended = app.staff->end_sessions(employee); !ended.ok())
                    logging::out("❌ Failed to end the sessions of user {}: {}", employee, ended.error());
            }
        }
        app.sessions->save_deleting(response);
        http::redirect(request, response, 303, kLoginPage);
    };
}

bool page_gate(const web::App& app, const http::Request& request, http::Response& response) {
    back_office_headers(response);
    Admitted admitted = admit(app, request);
    switch (admitted.admission) {
        case Admission::admitted:
            logging::out("🔓 Authorized access: User {} for path: {}", admitted.session.get("user_id"), request.path);
            return true;
        case Admission::unknown:
            answer_cannot_check(response);
            return false;
        case Admission::ended:
            app.sessions->save_deleting(response);  // the browser may as well drop it
            [[fallthrough]];
        case Admission::no_session:
            log_refusal(request, admitted.session);
            break;
    }
    http::redirect(request, response, 303, login_page("", return_path(request.path)));
    return false;
}

bool endpoint_check(const web::App& app, const http::Request& request, http::Response& response) {
    back_office_headers(response);
    Admitted admitted = admit(app, request);
    switch (admitted.admission) {
        case Admission::admitted:
            return !refused_as_cross_origin(app, request, response);
        case Admission::unknown:
            answer_cannot_check(response);
            return false;
        case Admission::no_session:
        case Admission::ended:
            log_refusal(request, admitted.session);
            break;
    }
    web::plain_error(response, 401, http::reason_phrase(401));
    return false;
}

// Staff data must not stay in the browser's cache after logout, where the back button
// would show it again, and no other site may show the back office in a frame of its own.
void back_office_headers(http::Response& response) {
    response.headers.set("Cache-Control", "no-store");
    response.headers.set("Content-Security-Policy", "frame-ancestors 'self'");
    response.headers.set("X-Frame-Options", "SAMEORIGIN");
}

std::string session_user_name(const web::App& app, const http::Request& request) {
    return app.sessions->read(request).get("user_name");
}

web::Chain only_staff(web::Chain chain) {
    return web::checked_first(
        [](const web::Call& call) { return endpoint_check(call.app, call.request, call.response); }, std::move(chain));
}

}  // namespace staff
