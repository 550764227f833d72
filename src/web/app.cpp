/*
 * Turns App's replaceable clock into local calendar time, using localtime_r's caller-owned buffer.
 */
#include "web/app.hpp"

#include <ctime>

namespace web {

std::tm App::local_now() const {
    std::time_t t = std::chrono::system_clock::to_time_t(now());
    std::tm local{};
    localtime_r(&t, &local);
    return local;
}

}  // namespace web
