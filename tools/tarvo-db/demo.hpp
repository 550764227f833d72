// `tarvo-db demo DIR --site SITE [--scale N]`: fills a fresh embedded database with a
// realistic demo data set and writes its pictures into the site folder.
#pragma once

#include <filesystem>

namespace tarvo_db {

struct DemoOptions {
    std::filesystem::path dir;   // where TARVODB.db and CONFIG.db are made
    std::filesystem::path site;  // the site folder that receives the demo pictures
    int scale = 1;               // multiplies the number of products, news and reviews
};

// Returns the process exit status.
int run_demo(const DemoOptions& options);

}  // namespace tarvo_db
