// Staff sessions ended on the server, as two instances of the site on one database see
// them: what each caches, and how soon one learns of the other's logout.
#include "staff/staff_sessions.hpp"

#include <gtest/gtest.h>

#include <thread>
#include <vector>

#include "support/sql_fixture.hpp"

namespace {

using namespace std::chrono_literals;
using staff::StaffSessions;
using State = StaffSessions::State;

// A fixed start: time moves only when a test changes now_, so the cache's one-second limit is
// checked without sleeping.
const std::chrono::system_clock::time_point kStart{std::chrono::hours(500000)};

class StaffSessionsTest : public ::testing::Test {
protected:
    StaffSessionsTest() {
        // The blanks after E001 are deliberate: the tests ask for the id without them and must
        // still find the employee. E002 differs in status and counts as not employed.
        db_.run("INSERT INTO TARVODB.EMPLOYEE (EMP_ID, US_NAME, EM_STATUS) VALUES ('E001  ', 'somchai', 'NM'), "
                "('E002', 'malee', 'RS')");
    }
    std::chrono::system_clock::time_point now_ = kStart;
    sql::testing::Databases db_;
    // Reads now_ at each call, so moving it moves time for both instances together. It must be
    // declared before here_ and there_, which are built with it.
    StaffSessions::Clock clock_ = [this] { return now_; };
    StaffSessions here_{db_.pool(), clock_};
    StaffSessions there_{db_.pool(), clock_};
};

TEST_F(StaffSessionsTest, ALogoutOnOneInstanceEndsTheSessionOnAnotherWithinASecond) {
    ASSERT_EQ(here_.current_generation("E001").value(), 0);
    EXPECT_EQ(here_.state("E001", 0), State::current);
    // Makes there_ remember an answer at time 0. The logout follows at 200 ms; at 900 ms the old
    // answer still stands, and at 1200 ms it has expired and the database is asked again.
    EXPECT_EQ(there_.state("E001", 0), State::current);

    now_ += 200ms;
    ASSERT_TRUE(here_.end_sessions("E001").ok());
    EXPECT_EQ(here_.state("E001", 0), State::ended) << "known here at once";
    now_ += 700ms;
    EXPECT_EQ(there_.state("E001", 0), State::current) << "there, within the second it trusts its answer";
    now_ += 300ms;
    EXPECT_EQ(there_.state("E001", 0), State::ended);
    EXPECT_EQ(there_.state("E001", 1), State::current);
    EXPECT_EQ(there_.current_generation("E001").value(), 1);

    // Only the number the database holds now is current, never one beyond it.
    EXPECT_EQ(here_.state("E001", 2), State::ended);
    // Others are not touched.
    EXPECT_EQ(here_.state("E002", 0), State::not_employed);
    // No such employee exists; the answer is the same as for one whose status rules them out.
    EXPECT_EQ(here_.state("E404", 0), State::not_employed);
}

TEST_F(StaffSessionsTest, WhenTheDatabaseFailsTheLastAnswerStandsAndWithoutOneNothingIsKnown) {
    // Only here_ asks before the table is dropped, so only here_ has an answer to fall back on.
    EXPECT_EQ(here_.state("E001", 0), State::current);
    db_.run("DROP TABLE CONFIG.NEWPXR_STAFF_SESSION");
    // Far beyond the second an answer is trusted, so here_ has to try the database, fail, and keep
    // its old answer.
    now_ += 2min;
    EXPECT_EQ(here_.state("E001", 0), State::current);
    EXPECT_EQ(there_.state("E001", 0), State::unknown);
    // Ending sessions and reading the generation report the failure; a remembered answer doesn't
    // stand in for them.
    EXPECT_FALSE(here_.end_sessions("E001").ok());
    EXPECT_FALSE(here_.current_generation("E001").ok());
}

TEST_F(StaffSessionsTest, LogoutsOnSeveralInstancesAtOnceEachCountUp) {
    constexpr int kInstances = 4, kLogouts = 10;
    std::vector<std::thread> threads;
    for (int i = 0; i < kInstances; ++i) {
        // Each thread has its own instance but shares clock_, which reads now_ without a lock.
        // Don't move now_ while the threads run.
        threads.emplace_back([this] {
            StaffSessions instance(db_.pool(), clock_);
            for (int n = 0; n < kLogouts; ++n) {
                auto ended = instance.end_sessions("E001");
                EXPECT_TRUE(ended.ok()) << ended.error().message;
            }
        });
    }
    for (auto& t : threads) t.join();
    auto rows = db_.pool()->query("", "SELECT EMP_ID, SS_GENERATION FROM CONFIG.NEWPXR_STAFF_SESSION");
    ASSERT_TRUE(rows.ok());
    ASSERT_EQ(rows.value().size(), 1u);
    // 4 instances with 10 logouts each must give 40. If two read the same number and both wrote
    // the next one, the total would fall short.
    EXPECT_EQ(rows.value()[0].integer(1), kInstances * kLogouts);
}

TEST(StaffSessionGeneration, IsReadFromTheSessionValue) {
    struct Case {
        const char* value;
        // No value means the text is rejected, which differs from generation 0. The whole text
        // must be digits: a sign, a leading blank or a trailing letter is refused, as is the
        // 20-digit number, which exceeds the 64-bit range.
        std::optional<std::int64_t> generation;
    } cases[] = {
        {"", 0},  // a session signed before generations were kept
        {"0", 0},
        {"17", 17},
        {"-1", std::nullopt},
        {"1x", std::nullopt},
        {" 1", std::nullopt},
        {"99999999999999999999", std::nullopt},
    };
    for (const Case& c : cases) EXPECT_EQ(StaffSessions::generation_of(c.value), c.generation) << c.value;
}

}  // namespace
