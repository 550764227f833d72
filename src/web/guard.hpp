// The failure guard: the rest of a handler runs inside it, and an unexpected failure (an
// exception nothing else handled: an out-of-range .at(), a broken invariant raised as an
// exception, a failed allocation) ends the request with a reply instead of a dropped
// connection.
//
//   if (!staff::endpoint_check(app, request, response)) return;
//   if (!web::require_post(request, response)) return;
//   web::guarded("bulk_update_model_status", response, [&] {
//       ... read, validate, batch write, reply ...
//   });
//
// The objects of the guarded scope are destroyed while the exception leaves it, so a
// batch's statement is closed and its transaction rolled back before the guard acts. The
// guard then logs "🔥 Panic in NAME: DESCRIPTION" and appends
// {"success":false, "message":"Internal Server Panic"} to the reply, leaving status and
// content type as they were (200 unless something set another).
#pragma once

#include <exception>
#include <string>
#include <string_view>
#include <utility>

#include "http/response.hpp"

namespace web {

// What a caught failure says about itself: what() of a standard exception, a fixed text
// for anything else.
std::string describe_failure(const std::exception_ptr& failure);

// Logs the caught failure and appends the guard's reply.
void answer_panic(std::string_view name, const std::exception_ptr& failure, http::Response& response);

template <class Rest>
void guarded(std::string_view name, http::Response& response, Rest&& rest) {
    try {
        std::forward<Rest>(rest)();
    } catch (...) {
        answer_panic(name, std::current_exception(), response);
    }
}

}  // namespace web
