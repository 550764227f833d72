// One request as a handler of the site sees it: the site's shared objects, the request and
// the answer being made.
#pragma once

#include "http/request.hpp"
#include "http/response.hpp"
#include "web/app.hpp"

namespace web {

struct Call {
    const App& app;
    http::Request& request;
    http::Response& response;
};

}  // namespace web
