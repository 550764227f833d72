// The failure guard's log line and reply.
#include "core/guard.hpp"

#include "core/reply.hpp"
#include "log/log.hpp"

namespace core {

std::string describe_failure(const std::exception_ptr& failure) {
    try {
        // An exception_ptr gives no view of what it holds, so the exception is thrown again and
        // sorted by the handlers below. The pointer must not be null; guarded passes the current
        // exception from inside its catch.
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

}  // namespace core
