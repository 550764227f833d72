// The deployment settings as the server reads them from its environment.
#include "deployment/settings.hpp"

#include <gtest/gtest.h>

#include <map>
#include <string>

namespace {

using Env = std::map<std::string, std::string>;

// Reads settings from a map instead of the process environment, so tests neither depend on the
// machine nor affect each other. As with getenv, an unset name gives nullptr and a set but empty
// one gives "". The pointers refer into env, which outlives the call. The result holds either the
// settings or the text of the refusal.
std::variant<deployment::Settings, std::string> load(const Env& env) {
    return deployment::load_settings([&](const char* name) -> const char* {
        auto found = env.find(name);
        return found == env.end() ? nullptr : found->second.c_str();
    });
}

// The four settings without which loading is refused. Tests copy this map and change the copy, so
// each result depends only on the change.
const Env kBase = {{"DB_SERVER", "db.example"}, {"DB_USER", "web"}, {"DB_PASSWORD", "pw"}, {"SESSION_KEY", "k-0123456789abcdefghij0123456789abc"}};

TEST(Settings, EncryptionAndTheLoginTimeoutOfTheDatabase) {
    struct Case {
        // Settings laid over kBase; an entry here wins over one of the same name there.
        Env extra;
        // In refused rows this and the timeout are mere fillers: the loop goes on to the next case
        // before comparing them.
        sql::Encryption encryption;
        int timeout;
        const char* problem;  // part of the refusal; empty: accepted
    };
    // With nothing set, encryption is requested and the login may take 15 seconds. "on" and
    // "Require" both mean Require, so capitals do not matter there. A CA file is accepted only
    // together with required encryption, and "5s" is refused because the whole text has to be a
    // number.
    const Case cases[] = {
        {{}, sql::Encryption::Request, 15, ""},
        {{{"DB_ENCRYPT", "off"}}, sql::Encryption::Off, 15, ""},
        {{{"DB_ENCRYPT", "on"}}, sql::Encryption::Require, 15, ""},
        {{{"DB_ENCRYPT", "Require"}, {"DB_CA_FILE", "/etc/ca.pem"}}, sql::Encryption::Require, 15, ""},
        {{{"DB_ENCRYPT", "maybe"}}, {}, 0, "DB_ENCRYPT must be off, request or require"},
        {{{"DB_CA_FILE", "/etc/ca.pem"}}, {}, 0, "DB_CA_FILE is used only with DB_ENCRYPT=require"},
        {{{"DB_LOGIN_TIMEOUT", "30"}}, sql::Encryption::Request, 30, ""},
        {{{"DB_LOGIN_TIMEOUT", "0"}}, {}, 0, "DB_LOGIN_TIMEOUT must be"},
        {{{"DB_LOGIN_TIMEOUT", "5s"}}, {}, 0, "DB_LOGIN_TIMEOUT must be"},
    };
    for (const Case& c : cases) {
        Env env = kBase;
        for (const auto& [k, v] : c.extra) env[k] = v;
        auto loaded = load(env);
        // A map is sorted by name, so the label shows the alphabetically first setting: the row
        // with Require and a CA file is reported as DB_CA_FILE=/etc/ca.pem.
        const std::string label = c.extra.empty() ? "defaults" : c.extra.begin()->first + "=" + c.extra.begin()->second;
        // Looks at the first character: an empty text means the case is to be accepted. For
        // refusals only a part of the message is searched, so the rest of its wording may change.
        if (*c.problem) {
            // ASSERT ends the test here because std::get on the wrong alternative would throw in
            // the next line.
            ASSERT_TRUE(std::holds_alternative<std::string>(loaded)) << label;
            EXPECT_NE(std::get<std::string>(loaded).find(c.problem), std::string::npos) << std::get<std::string>(loaded);
            continue;
        }
        // The text after << is evaluated only when the assertion fails, and only then does the
        // variant hold a string; on success std::get<std::string> would throw.
        ASSERT_TRUE(std::holds_alternative<deployment::Settings>(loaded)) << label << ": " << std::get<std::string>(loaded);
        const sql::Config& db = std::get<deployment::Settings>(loaded).database;
        EXPECT_EQ(db.encryption, c.encryption) << label;
        EXPECT_EQ(db.login_timeout.count(), c.timeout) << label;
    }
}

TEST(Settings, TheQueryTimeoutAndThePoolSizeOfTheDatabase) {
    struct Case {
        Env extra;
        int timeout;
        std::size_t most;     // 0: sized by the server's threads
        const char* problem;  // part of the refusal; empty: accepted
    };
    // A pool size of 0 comes only from leaving DB_POOL_MAX out; writing 0 is refused like any
    // number outside 1 to 1000. So code that reads the configuration can take 0 as "not chosen".
    // The query timeout works differently: left out, it becomes 10 seconds.
    const Case cases[] = {
        {{}, 10, 0, ""},
        {{{"DB_QUERY_TIMEOUT", "2"}}, 2, 0, ""},
        {{{"DB_QUERY_TIMEOUT", "0"}}, 0, 0, "DB_QUERY_TIMEOUT must be a number of seconds from 1 to 3600"},
        {{{"DB_QUERY_TIMEOUT", "10s"}}, 0, 0, "DB_QUERY_TIMEOUT must be"},
        {{{"DB_POOL_MAX", "40"}}, 10, 40, ""},
        {{{"DB_POOL_MAX", "0"}}, 0, 0, "DB_POOL_MAX must be a number of connections from 1 to 1000"},
        {{{"DB_POOL_MAX", "many"}}, 0, 0, "DB_POOL_MAX must be"},
    };
    for (const Case& c : cases) {
        Env env = kBase;
        // Assignment through the index replaces an existing entry, where insert would keep the old
        // one.
        for (const auto& [k, v] : c.extra) env[k] = v;
        auto loaded = load(env);
        const std::string label = c.extra.empty() ? "defaults" : c.extra.begin()->first + "=" + c.extra.begin()->second;
        if (*c.problem) {
            ASSERT_TRUE(std::holds_alternative<std::string>(loaded)) << label;
            EXPECT_NE(std::get<std::string>(loaded).find(c.problem), std::string::npos) << std::get<std::string>(loaded);
            continue;
        }
        ASSERT_TRUE(std::holds_alternative<deployment::Settings>(loaded)) << label << ": " << std::get<std::string>(loaded);
        const sql::Config& db = std::get<deployment::Settings>(loaded).database;
        EXPECT_EQ(db.query_timeout.count(), c.timeout) << label;
        EXPECT_EQ(db.pool_max, c.most) << label;
    }
}

// The limit lies between 15 and 16 bytes. The refusal also mentions 32 or more, but that is
// advice: the 23-byte key is below it and still accepted.
TEST(Settings, ASessionKeyShorterThanSixteenBytesIsRefusedAndTheDeployedOneAccepted) {
    struct Case {
        std::string key;
        bool accepted;
    } cases[] = {
        {"k", false},
        {std::string(15, 'k'), false},
        {std::string(16, 'k'), true},
        {"the-deployed-23-byte-k!", true},
        {std::string(32, 'k'), true},
    };
    for (const Case& c : cases) {
        Env env = kBase;
        env["SESSION_KEY"] = c.key;
        auto loaded = load(env);
        EXPECT_EQ(std::holds_alternative<deployment::Settings>(loaded), c.accepted) << c.key.size() << " bytes";
        // The checks below read the refusal text, which exists only for refused keys.
        if (c.accepted) continue;
        const std::string& problem = std::get<std::string>(loaded);
        EXPECT_NE(problem.find("SESSION_KEY must be at least 16 bytes long"), std::string::npos) << problem;
        EXPECT_NE(problem.find("32 or more"), std::string::npos) << problem;
    }
}

TEST(Settings, AMissingRequiredSettingIsNamed) {
    // Only one setting is missing at a time, so the name in the message can come from nowhere
    // else. The text is compared whole, since it is what tells an operator which variable to set.
    for (const char* name : {"DB_SERVER", "DB_USER", "DB_PASSWORD", "SESSION_KEY"}) {
        Env env = kBase;
        env.erase(name);
        auto loaded = load(env);
        ASSERT_TRUE(std::holds_alternative<std::string>(loaded)) << name;
        EXPECT_EQ(std::get<std::string>(loaded), std::string("missing required setting ") + name);
    }
}

// A set but empty variable counts as not set and gives the default, while off gives an empty
// origin. An address must be http or https and end in a slash, as the video's id is appended
// directly: without the slash, vi and an id abc would become viabc.
TEST(Settings, VideoThumbnailsComeFromYouTubeAnotherAddressOrNowhere) {
    struct Case {
        const char* value;   // nullptr: not set
        const char* origin;  // what is used; nullptr: refused
    };
    const Case cases[] = {
        {nullptr, "https://img.youtube.com/vi/"},
        {"", "https://img.youtube.com/vi/"},
        {"off", ""},
        {"http://thumbs.internal:8080/vi/", "http://thumbs.internal:8080/vi/"},
        {"https://img.youtube.com/vi", nullptr},  // the id would be glued on
        {"file:///etc/", nullptr},
        {"ftp://x/", nullptr},
        {"on", nullptr},
    };
    for (const Case& c : cases) {
        Env env = kBase;
        // A null value leaves the variable out altogether, which is a different input from setting
        // it to "".
        if (c.value) env["VIDEO_THUMBNAILS"] = c.value;
        auto loaded = load(env);
        const std::string label = c.value ? c.value : "(not set)";
        // The pointer is tested and not its text, because an empty origin is a valid result, the
        // one for off.
        if (!c.origin) {
            ASSERT_TRUE(std::holds_alternative<std::string>(loaded)) << label;
            EXPECT_NE(std::get<std::string>(loaded).find("VIDEO_THUMBNAILS must be off or an address"), std::string::npos)
                << std::get<std::string>(loaded);
            continue;
        }
        ASSERT_TRUE(std::holds_alternative<deployment::Settings>(loaded)) << label << ": " << std::get<std::string>(loaded);
        EXPECT_EQ(std::get<deployment::Settings>(loaded).video_thumbnails, c.origin) << label;
    }
}

TEST(Settings, TheHourlyCeilingOfEnquiriesIsAPositiveNumber) {
    struct Case {
        const char* value;      // nullptr: not set
        // Zero can mark a refusal because it is itself outside the accepted range of 1 to 100000,
        // so no accepted case needs it.
        std::int64_t ceiling;   // 0: refused
    };
    // Both ends of the range and their neighbours are here: 1 and 100000 pass, 0 and 100001 do
    // not. Unset and empty give 60. "60/h" starts with a number but is refused, so trailing text
    // is not ignored.
    const Case cases[] = {
        {nullptr, 60}, {"", 60}, {"1", 1}, {"500", 500}, {"100000", 100000},
        {"0", 0},      {"-5", 0}, {"100001", 0}, {"60/h", 0}, {"lots", 0},
    };
    for (const Case& c : cases) {
        Env env = kBase;
        if (c.value) env["ENQUIRY_MAX_PER_HOUR"] = c.value;
        auto loaded = load(env);
        const std::string label = c.value ? c.value : "(not set)";
        if (c.ceiling == 0) {
            ASSERT_TRUE(std::holds_alternative<std::string>(loaded)) << label;
            EXPECT_NE(std::get<std::string>(loaded).find("ENQUIRY_MAX_PER_HOUR must be a number"), std::string::npos)
                << std::get<std::string>(loaded);
            continue;
        }
        ASSERT_TRUE(std::holds_alternative<deployment::Settings>(loaded)) << label << ": " << std::get<std::string>(loaded);
        EXPECT_EQ(std::get<deployment::Settings>(loaded).enquiry_max_per_hour, c.ceiling) << label;
    }
}

// The same lookup for the loader that reads the mail settings alone, so the mail rules can be
// tested without any database settings.
std::variant<deployment::MailSettings, std::string> load_mail(const Env& env) {
    return deployment::load_mail_settings([&](const char* name) -> const char* {
        auto found = env.find(name);
        return found == env.end() ? nullptr : found->second.c_str();
    });
}

TEST(MailSettings, NoHostNoMailAHostNeedsSenderAndRecipients) {
    // A complete mail setup; each case removes or replaces entries in a copy.
    const Env kMail = {{"SMTP_HOST", "smtp.example"}, {"SMTP_FROM", "web@example"}, {"SMTP_TO", "sales@example"}};
    // Without a host the other mail settings may be missing as well. With one, sender and
    // recipients are needed, and " , " counts as no recipient because nothing remains between the
    // commas. A user name is refused when TLS is none, since the login would then travel
    // unencrypted.
    struct Case {
        Env changes;  // value "<none>": the setting left out
        const char* problem;  // part of the refusal; empty: accepted
    } cases[] = {
        {{}, ""},
        {{{"SMTP_HOST", "<none>"}, {"SMTP_FROM", "<none>"}, {"SMTP_TO", "<none>"}}, ""},
        {{{"SMTP_FROM", "<none>"}}, "missing required setting SMTP_FROM"},
        {{{"SMTP_TO", "<none>"}}, "missing required setting SMTP_TO"},
        {{{"SMTP_TO", " , "}}, "missing required setting SMTP_TO"},
        {{{"SMTP_PORT", "0"}}, "SMTP_PORT must be a port number, not 0"},
        {{{"SMTP_PORT", "65536"}}, "SMTP_PORT must be a port number"},
        {{{"SMTP_PORT", "25x"}}, "SMTP_PORT must be a port number"},
        {{{"SMTP_PORT", "465"}}, ""},
        {{{"SMTP_TLS", "none"}, {"SMTP_USER", "web"}}, "SMTP_USER needs SMTP_TLS=starttls"},
        {{{"SMTP_TLS", "None"}}, ""},
        {{{"SMTP_TLS", "ssl"}}, "SMTP_TLS must be starttls or none, not ssl"},
        {{{"SMTP_TLS", "STARTTLS"}, {"SMTP_USER", "web"}, {"SMTP_PASSWORD", "pw"}}, ""},
    };
    for (const Case& c : cases) {
        Env env = kMail;
        std::string label;
        for (const auto& [k, v] : c.changes) {
            label += k + "=" + v + " ";
            if (v == "<none>") env.erase(k); else env[k] = v;
        }
        // The trace adds the changed settings to every failure in this round, so the assertions
        // below need no label of their own.
        SCOPED_TRACE(label.empty() ? "the example" : label);
        auto loaded = load_mail(env);
        if (*c.problem) {
            ASSERT_TRUE(std::holds_alternative<std::string>(loaded));
            EXPECT_NE(std::get<std::string>(loaded).find(c.problem), std::string::npos) << std::get<std::string>(loaded);
            Env full = kBase;
            // insert keeps entries that already exist, but the two maps share no names, so the
            // order of merging does not matter. The full loader has to refuse whatever the mail
            // loader refuses.
            full.insert(env.begin(), env.end());
            EXPECT_TRUE(std::holds_alternative<std::string>(load(full))) << "the server refuses to start";
            continue;
        }
        ASSERT_TRUE(std::holds_alternative<deployment::MailSettings>(loaded)) << std::get<std::string>(loaded);
        // Whether mail is sent hangs on the host alone: the row that removes all three settings
        // loads without a problem and is simply not enabled.
        EXPECT_EQ(std::get<deployment::MailSettings>(loaded).enabled(), env.contains("SMTP_HOST"));
    }
}

TEST(MailSettings, AreReadWithTheirDefaults) {
    // Port and TLS are left out on purpose, so 587 and StartTls below are the defaults.
    auto loaded = load_mail({{"SMTP_HOST", "smtp.example"},
                             {"SMTP_FROM", "web@example"},
                             {"SMTP_TO", " sales@example , bangna@example,,"},
                             {"SMTP_USER", "web"},
                             {"SMTP_PASSWORD", "pw"},
                             {"SMTP_CA_FILE", "/etc/ca.pem"}});
    ASSERT_TRUE(std::holds_alternative<deployment::MailSettings>(loaded)) << std::get<std::string>(loaded);
    const auto& m = std::get<deployment::MailSettings>(loaded);
    EXPECT_EQ(m.smtp.host, "smtp.example");
    EXPECT_EQ(m.smtp.port, 587);
    EXPECT_EQ(m.smtp.tls, mail::SmtpSettings::Tls::StartTls);
    EXPECT_EQ(m.smtp.user, "web");
    EXPECT_EQ(m.smtp.password, "pw");
    EXPECT_EQ(m.smtp.ca_file, "/etc/ca.pem");
    EXPECT_EQ(m.from, "web@example");
    // The list was " sales@example , bangna@example,,": it is split at commas, each part is
    // trimmed and the empty parts at the end are dropped. The order stays as written.
    EXPECT_EQ(m.to, (std::vector<std::string>{"sales@example", "bangna@example"}));

    Env env = kBase;
    env.insert({{"SMTP_HOST", "smtp.example"}, {"SMTP_FROM", "web@example"}, {"SMTP_TO", "sales@example"}});
    auto settings = load(env);
    ASSERT_TRUE(std::holds_alternative<deployment::Settings>(settings)) << std::get<std::string>(settings);
    // The full loader passes the mail settings on as part of its own result.
    EXPECT_EQ(std::get<deployment::Settings>(settings).mail.to, std::vector<std::string>{"sales@example"});
    // A server without any mail setting still loads; mail is then switched off rather than
    // reported as an error.
    EXPECT_FALSE(std::get<deployment::Settings>(load(kBase)).mail.enabled());
}

}  // namespace
