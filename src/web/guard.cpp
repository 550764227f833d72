// The failure guard's log line and reply.
#include "web/guard.hpp"

#include "web/reply.hpp"
#include "log/log.hpp"

namespace web {

std::string describe_failure(const std::exception_ptr& failure) {
    try {
        // Rethrowing is the standard way to look inside an exception_ptr. The pointer must not be
        // null, which holds when it comes from std::current_exception() within a catch block, as
        // in both guards.
        std::rethrow_exception(failure);
    } catch (const std::exception& e) {
        return e.what();
    } catch (...) {
        return "unknown failure (not a standard exception)";
    }
}

void answer_panic(std::string_view name, const std::exception_ptr& failure, http::Response& response) {
    logging::out("🔥 Panic in {}: {}", name, describe_failure(failure));
    formatted_panic(response);
}

}  // namespace web
