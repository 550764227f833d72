// A page server for load tests with wrk: the page handler on a copy of a site folder and a
// fresh embedded database holding a menu-sized brand list. Prints the port, serves for the
// given number of seconds, then exits.
//
//   ./build-rel/bin/rendering_page_server site 30 &
//   wrk -t2 -c50 -d20s http://127.0.0.1:PORT/
#include <chrono>
#include <cstdio>
#include <string>
#include <thread>

#include <fmt/format.h>

#include "log/log.hpp"
#include "rendering/renderer.hpp"
#include "site_fixture.hpp"

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: %s SITE_FOLDER SECONDS\n", argv[0]);
        return 2;
    }
    testing_support::TestSite site(argv[1]);
    std::string brands = "INSERT INTO TARVODB.product_basebrand (BRAND_NO, BRAND_NAME, SERIE_NO) VALUES ";
    std::string products = "INSERT INTO TARVODB.PRODUCT_PRODUCTDATA (BRAND_NO, SERIE_NO, STD_SALEPRICE) VALUES ";
    for (int b = 0; b < 26; ++b) {
        const char* serie = b >= 20 ? "039" : "002";
        brands += fmt::format("{}('B{:02}', 'BRAND {:02}', '{}')", b ? "," : "", b, b, serie);
        for (int m = 0; m < 30; ++m)
            products += fmt::format("{}('B{:02}', '{}', {})", b || m ? "," : "", b, serie, 20000 + 1000 * m + b);
    }
    site.db().run(brands);
    site.db().run(products);

    rendering::Providers providers;
    site.router().prefix("/", rendering::page_handler(site.app(), site.files(), providers));
    site.start();
    std::printf("%u\n", site.port());
    std::fflush(stdout);
    std::this_thread::sleep_for(std::chrono::seconds(std::stoi(argv[2])));
}
