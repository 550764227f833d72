// Two server processes on one site folder and one embedded database, behind nginx as a
// round-robin balancer, as docs/deploy.md sets them up: a login made through one is valid
// on the other, a picture stored through one is served by the other at once (also when
// it is replaced), and bulk writes through both at once stay all-or-nothing, none lost.
#include <gtest/gtest.h>

#include <fmt/format.h>
#include <nlohmann/json.hpp>
#include <signal.h>

#include <atomic>
#include <filesystem>
#include <fstream>
#include <memory>
#include <set>
#include <thread>
#include <vector>

#include "child_process.hpp"
#include "demo.hpp"
#include "http_client.hpp"
#include "site_fixture.hpp"
#include "sql/pool.hpp"
#include "temp_dir.hpp"
#include "test_picture.hpp"

namespace {

using namespace testing_support;

constexpr const char* kNginx = "/usr/sbin/nginx";

// SetUp builds one site folder and one database, starts two servers on them and puts nginx in
// front. The tests go through balancer_ when it should not matter which server answers, and
// straight to ports_ when they need to write through one and read through the other. Each test
// gets the whole set-up anew.
class MultiInstance : public ::testing::Test {
protected:
    void SetUp() override {
        // GTEST_SKIP leaves SetUp here and the test body does not run, so none of the members
        // below are needed then.
        if (!std::filesystem::exists(kNginx)) GTEST_SKIP() << "nginx is not installed (scripts/setup installs it)";
        site_ = work_.path() / "site";
        copy_site_folder(site_);
        // Also yields the user and password that login() sends later.
        auto demo = tarvo_db::create_demo({work_.path() / "db", site_, 1, false});
        ASSERT_TRUE(demo.ok()) << demo.error().message;
        user_ = demo.value().user;
        password_ = demo.value().password;

        // Both servers get the same DB_SERVER, SESSION_KEY and site folder, and differ in port and
        // in the directory they are launched from. In the shell command, $0 is the server binary
        // and $1 the site folder; exec puts the server in the place of the shell, so the child
        // process is the server itself.
        for (int i = 0; i < 2; ++i) {
            // Chosen before the server starts, since the server is told its port and the nginx
            // configuration further down needs both.
            ports_[i] = free_port();
            const auto dir = work_.path() / fmt::format("server{}", i);
            std::filesystem::create_directories(dir);
            // Started in the site folder, as the service unit does.
            servers_[i] = std::make_unique<ChildProcess>(
                "/bin/sh",
                std::map<std::string, std::string>{{"DB_DRIVER", "sqlite"},
                                                   {"DB_SERVER", (work_.path() / "db").string()},
                                                   {"SESSION_KEY", "one-key-for-every-instance-0123456789"},
                                                   {"LISTEN_ADDR", fmt::format("127.0.0.1:{}", ports_[i])},
                                                   {"TRUSTED_PROXIES", "127.0.0.1"}},
                dir, std::vector<std::string>{"-c", "cd \"$1\" && exec \"$0\"", TARVO_SITE_BINARY, site_.string()});
            // Waits until the server reports that it runs, so nginx is not started in front of
            // servers that are still coming up.
            ASSERT_TRUE(servers_[i]->wait_for_stdout("Server running")) << servers_[i]->err();
        }

        balancer_ = free_port();
        const auto conf = work_.path() / "nginx";
        std::filesystem::create_directories(conf / "tmp");
        // The unnamed stream is closed at the end of this statement, so the file is complete
        // before nginx reads it. With daemon and master_process off, nginx stays a single
        // foreground process that ChildProcess can hold. Doubled braces come out of fmt as single
        // ones; {0} is the folder, {1} and {2} the servers' ports, {3} the balancer's.
        std::ofstream(conf / "nginx.conf") << fmt::format(R"(daemon off;
master_process off;
worker_processes 1;
pid {0}/nginx.pid;
error_log {0}/error.log;
events {{ worker_connections 512; }}
http {{
    access_log off;
    client_body_temp_path {0}/tmp;
    proxy_temp_path {0}/tmp;
    client_max_body_size 64m;
    upstream tarvo {{ server 127.0.0.1:{1}; server 127.0.0.1:{2}; }}
    server {{
        listen 127.0.0.1:{3};
        location / {{
            proxy_pass http://tarvo;
            proxy_http_version 1.1;
            proxy_set_header Host $http_host;
            proxy_set_header X-Forwarded-For $proxy_add_x_forwarded_for;
            proxy_set_header X-Forwarded-Proto $scheme;
        }}
    }}
}}
)",
                                                          conf.string(), ports_[0], ports_[1], balancer_);
        // -p sets the prefix folder, against which nginx resolves the relative name given with -c.
        nginx_ = std::make_unique<ChildProcess>(kNginx, std::map<std::string, std::string>{}, conf,
                                                std::vector<std::string>{"-p", conf.string(), "-c", "nginx.conf"});
        // Tries up to 100 times, 20 ms apart, so about two seconds at most; if the port is still
        // closed, the nginx error log becomes the failure message.
        for (int i = 0; i < 100 && !port_open(balancer_); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(20));
        ASSERT_TRUE(port_open(balancer_)) << read_file(conf / "error.log");
    }

    // Takes a port so that a login can go through the balancer or to one server.
    Reply login(std::uint16_t port) {
        return Client(port).post("/login", "application/x-www-form-urlencoded",
                                 form_encode({{"USER", user_}, {"PASS", password_}}));
    }

    // Declared first and therefore destroyed last: nginx_ and then the servers go before the
    // folder they work in.
    TempDir work_;
    std::filesystem::path site_;
    std::string user_, password_;
    std::uint16_t ports_[2] = {0, 0};
    std::uint16_t balancer_ = 0;
    std::unique_ptr<ChildProcess> servers_[2];
    std::unique_ptr<ChildProcess> nginx_;
};

// Turns a login reply into the header for later requests. Only the part before the first semicolon
// goes back, so "a=b; Path=/" becomes "a=b".
HeaderList cookie_of(const Reply& r) {
    const std::string set = r.header("Set-Cookie");
    return {{"Cookie", set.substr(0, set.find(';'))}};
}

TEST_F(MultiInstance, BothInstancesServeAsOneSite) {
    // The balancer sends pages to both.
    for (int i = 0; i < 6; ++i) EXPECT_EQ(Client(balancer_).get("/").status, 200);
    // nginx takes its upstream servers in turn by default, so six requests reach both. The
    // servers' own output proves it; the status alone would not.
    for (const auto& server : servers_) EXPECT_NE(server->err().find("📂 Delivering"), std::string::npos) << server->err();

    // A login through the balancer is a login on each instance.
    const Reply signed_in = login(balancer_);
    // The redirect to the start page is the sign of a successful login; without it the cookie
    // would be of no use to the requests below.
    ASSERT_EQ(signed_in.header("Location"), "/backend_setting/main.html");
    const HeaderList cookie = cookie_of(signed_in);
    // Goes past the balancer, so each server has to accept the cookie by itself, including the one
    // that did not handle the login.
    for (std::uint16_t port : ports_) {
        const Reply page = Client(port).get("/backend_setting/main.html", cookie);
        EXPECT_EQ(page.status, 200) << port;
    }

    // A picture stored through one instance is served by the other, and so is its
    // replacement under the same name.
    auto upload = [&](std::uint16_t port, const std::string& content) {
        MultipartBuilder form;
        form.field("tech", "MULTI-1").field("brand", "HON").field("serie", "002").field("fml", "F1").field("model", "x");
        form.file("image", "a.png", content, "image/png");
        const Reply r = Client(port).post("/api/upload_product_image", form.content_type(), form.body(), cookie);
        // A JSON object without "filename" gives an empty name, which the ASSERT after the first
        // upload catches.
        return nlohmann::json::parse(r.body, nullptr, false).value("filename", std::string());
    };
    const std::string name = upload(ports_[0], test_png("first picture"));
    ASSERT_FALSE(name.empty());
    EXPECT_EQ(Client(ports_[1]).get("/images/" + name).body, test_png("first picture"));
    // The form fields are the same, so the name stays the same and the new content must replace
    // the old under it.
    EXPECT_EQ(upload(ports_[1], test_png("second picture, longer")), name);
    EXPECT_EQ(Client(ports_[0]).get("/images/" + name).body, test_png("second picture, longer"));
    // Both texts are 22 characters long, so a server that judged its copy by size alone would go
    // on delivering the second picture.
    EXPECT_EQ(upload(ports_[1], test_png("third one, as long!!!!")), name);  // same size as the second
    EXPECT_EQ(Client(ports_[0]).get("/images/" + name).body, test_png("third one, as long!!!!"));
}

TEST_F(MultiInstance, BulkWritesThroughBothAtOnceStayAllOrNothing) {
    const HeaderList cookie = cookie_of(login(balancer_));
    // The test opens the servers' database itself, to pick the families beforehand and to read the
    // outcome without going through either server.
    sql::Config config;
    config.driver = sql::kDriverSqlite;
    config.server = (work_.path() / "db").string();
    auto pool = sql::Pool::open(config).value();
    const char* families = "SELECT BRAND_NO, FML_NO FROM TARVODB.PRODUCT_FAMILY WHERE SERIE_NO = '002' ORDER BY 1, 2 LIMIT 10";
    auto rows = pool->query("", families);
    // ok() is checked before value() is read. All ten families must be there, as both the writes
    // and the final check use this list.
    ASSERT_TRUE(rows.ok() && rows.value().size() == 10);
    nlohmann::json products = nlohmann::json::array();
    for (const sql::Row& row : rows.value()) products.push_back({{"brand", row.text(0)}, {"fml", row.text(1)}, {"serie", "002"}});

    constexpr int kRounds = 25;
    std::atomic<int> succeeded{0}, failed{0};
    // Run by two threads at once. Each copies the cookie header and builds its body once, then
    // sends the same bulk write 25 times, so the two keep overlapping.
    auto writer = [&](std::uint16_t port, const char* status) {
        HeaderList headers = cookie;
        headers.push_back({"Content-Type", "application/json"});
        const std::string body = nlohmann::json{{"status", status}, {"products", products}}.dump();
        for (int i = 0; i < kRounds; ++i) {
            // A reply counts as a success only if its body matches exactly. The conditional picks
            // one of the two atomic counters, which both threads may raise at the same time.
            const Reply r = Client(port).request("POST", "/api/bulk_update_family_status", headers, body);
            (r.body == "{\"success\":true}" ? succeeded : failed)++;
        }
    };
    // The two writers set opposite statuses on the same ten families, so a mixture would be
    // visible afterwards.
    std::thread a(writer, ports_[0], "C");
    std::thread b(writer, ports_[1], "O");
    a.join();
    b.join();
    // 2 * 25 = 50: a write that met the other server's transaction must wait its turn and succeed,
    // not come back as an error.
    EXPECT_EQ(succeeded.load(), 2 * kRounds);
    EXPECT_EQ(failed.load(), 0);

    // Every bulk wrote all ten or none: the ten families share one status.
    std::set<std::string> statuses;
    for (const sql::Row& row : rows.value()) {
        const std::string status_of = fmt::format(
            "SELECT FML_STATUS FROM CONFIG.NEWPXR_PRODUCTDATAUPDATE_FML WHERE BRAND_NO = '{}' AND FML_NO = '{}' "
            "AND SERIE_NO = '002'",
            row.text(0), row.text(1));
        auto found = pool->query("", status_of);
        // One row per family also shows that the two servers did not both insert it.
        ASSERT_TRUE(found.ok() && found.value().size() == 1) << status_of;
        statuses.insert(found.value()[0].text(0));
    }
    // Whether C or O is left depends on which bulk came last, so the test asks only that there is
    // a single status. Two would mean that one bulk had been written in between the rows of the
    // other.
    EXPECT_EQ(statuses.size(), 1u);
}

}  // namespace
