// The base of every SQL Server suite: the shared T-SQL engine, or a skip that says why not.
#pragma once

#include "sqlserver_engine.hpp"

#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <vector>

namespace sqlserver_suites {

class EngineTest : public ::testing::Test {
protected:
    static testing_support::SqlServerEngine& engine() { return testing_support::SqlServerEngine::shared(); }

    void SetUp() override {
        if (!engine().available()) GTEST_SKIP() << engine().why_not();
    }
};

// A text as it travels in TDS: UTF-16 little-endian.
inline std::string utf16le(std::string_view ascii) {
    std::string out;
    for (char c : ascii) {
        out.push_back(c);
        out.push_back('\0');
    }
    return out;
}

// One client message of a captured TDS stream: its packet type (1 batch, 3 remote procedure
// call, 14 transaction manager request) and its payload, packets joined.
struct TdsMessage {
    int type = 0;
    std::string payload;

    // For a transaction manager request: 5 begin, 7 commit, 8 rollback; else 0.
    int transaction_request() const {
        if (type != 14 || payload.size() < 4) return 0;
        std::size_t headers = static_cast<unsigned char>(payload[0]) | static_cast<unsigned char>(payload[1]) << 8 |
                              static_cast<unsigned char>(payload[2]) << 16 |
                              static_cast<unsigned char>(payload[3]) << 24;
        if (payload.size() < headers + 2) return 0;
        return static_cast<unsigned char>(payload[headers]) | static_cast<unsigned char>(payload[headers + 1]) << 8;
    }
};

// The messages of a stream captured from a packet boundary on (after the login).
inline std::vector<TdsMessage> tds_messages(const std::string& stream) {
    std::vector<TdsMessage> messages;
    bool open = false;
    for (std::size_t at = 0; at + 8 <= stream.size();) {
        const int type = static_cast<unsigned char>(stream[at]);
        const bool last = static_cast<unsigned char>(stream[at + 1]) & 0x01;
        const std::size_t length =
            static_cast<unsigned char>(stream[at + 2]) << 8 | static_cast<unsigned char>(stream[at + 3]);
        if (length < 8 || at + length > stream.size()) break;
        if (!open) messages.push_back({type, {}});
        messages.back().payload.append(stream, at + 8, length - 8);
        open = !last;
        at += length;
    }
    return messages;
}

}  // namespace sqlserver_suites
