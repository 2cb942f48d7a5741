// velkaro-bus log against velkaro-sim on a pty and a real mosquitto broker on
// loopback, watched by a real MQTT client; and the published JSON itself.

#include <gtest/gtest.h>

#include <signal.h>
#include <soci/soci.h>

#include <chrono>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "bus/bus_logger.h"
#include "link/link_snapshot.h"
#include "mqtt/drive_state_json.h"
#include "mqtt/drive_state_publisher.h"
#include "mqtt/mqtt_settings.h"
#include "records/data_source.h"
#include "registry/state_texts.h"
#include "support/mqtt_broker.h"
#include "support/processes.h"
#include "support/records_database.h"
#include "support/temp_dir.h"

namespace velkaro {
namespace {
namespace VELKARO_UNITY_ID {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

// ------------------------------------------------------------ the JSON shape

struct StateCase {
    const char* label;
    const char* series;
    const char* name;
    int32_t online;
    std::vector<std::pair<std::size_t, int32_t>> words; ///< status index, value
    std::string expected;
};

DriveRecord driveOf(const StateCase& c) {
    DriveRecord d;
    d.name = c.name;
    d.address = "7";
    d.series = c.series;
    d.ratedPower = "7.50";
    d.online = c.online;
    for (const auto& [index, value] : c.words) {
        d.status[index] = value;
    }
    return d;
}

std::string body(const char* name, const char* series, const std::string& state,
                 const std::string& cause, const char* numbers) {
    return std::string("{\"name\":") + name + ",\"address\":7,\"series\":\"" + series +
           "\",\"rating\":\"7.50\",\"state\":\"" + state + "\",\"cause\":\"" + cause + "\"," +
           numbers + "}";
}

TEST(MqttStateJson, EachSeriesStateAsPublished) {
    const std::string none(kCauseNone);
    const StateCase cases[] = {
        // Stopped, with a set frequency and the bus charged.
        {"QD10 stopped",
         "QD10",
         "1#QD10-7.50",
         1,
         {{4, 5000}, {8, 5370}},
         body("\"1#QD10-7.50\"", "QD10", std::string(kStateStopped), none,
              "\"output_frequency\":0.00,\"set_frequency\":50.00,\"output_current\":0.0,"
              "\"output_voltage\":0.0,\"bus_voltage\":537.0,\"torque\":0.0")},
        // Running forward; torque is signed (0xFFCE is -5.0 %).
        {"QD20 forward, braking torque",
         "QD20",
         "2#QD20",
         1,
         {{0, status_bit::kRunning | status_bit::kForward},
          {1, 3550},
          {4, 3550},
          {5, 123},
          {6, -50},
          {7, 2200},
          {8, 5400}},
         body("\"2#QD20\"", "QD20", std::string(kStateForward), none,
              "\"output_frequency\":35.50,\"set_frequency\":35.50,\"output_current\":12.3,"
              "\"output_voltage\":220.0,\"bus_voltage\":540.0,\"torque\":-5.0")},
        // Tripped: the cause is the series' fault text; a name with a quote
        // and a backslash stays one JSON string.
        {"QD30 tripped, odd name",
         "QD30",
         "3#\"A\\B",
         1,
         {{0, status_bit::kFault}, {9, 2}},
         body("\"3#\\\"A\\\\B\"", "QD30", std::string(kStateFault), faultText("QD30", 2),
              "\"output_frequency\":0.00,\"set_frequency\":0.00,\"output_current\":0.0,"
              "\"output_voltage\":0.0,\"bus_voltage\":0.0,\"torque\":0.0")},
        // Lost: its last values; frequencies are unsigned (0xFF9C is 654.36 Hz).
        {"QD40 lost",
         "QD40",
         "4#QD40\t",
         0,
         {{1, -100}, {4, -100}},
         body("\"4#QD40\\t\"", "QD40", std::string(kStateOffline), none,
              "\"output_frequency\":654.36,\"set_frequency\":654.36,\"output_current\":0.0,"
              "\"output_voltage\":0.0,\"bus_voltage\":0.0,\"torque\":0.0")},
    };
    for (const StateCase& c : cases) {
        EXPECT_EQ(driveStateBody(driveOf(c)), c.expected) << c.label;
    }
    // The time goes last, ISO 8601 with the zone as +hh:mm.
    setenv("TZ", "CST-8", 1);
    tzset();
    const std::string json = driveStateJson(cases[0].expected, 0);
    EXPECT_TRUE(json.ends_with(",\"time\":\"1970-01-01T08:00:00+08:00\"}")) << json;
    EXPECT_TRUE(json.starts_with(cases[0].expected.substr(0, cases[0].expected.size() - 1)));
}

TEST(MqttSettingsTest, BrokerUrlsAndTopicLevels) {
    struct Case {
        const char* url;
        bool ok;
        const char* host;
        int port;
        bool tls;
    };
    const Case cases[] = {
        {"mqtt://broker", true, "broker", 1883, false},
        {"mqtt://10.0.0.5:1884/", true, "10.0.0.5", 1884, false},
        {"mqtts://broker.plant", true, "broker.plant", 8883, true},
        {"mqtts://[::1]:8884", true, "::1", 8884, true},
        {"mqtt://user:secret@broker", false, "", 0, false}, // never a password on the line
        {"tcp://broker", false, "", 0, false},
        {"mqtt://broker:0", false, "", 0, false},
        {"mqtt://broker:", false, "", 0, false},
        {"mqtt://", false, "", 0, false},
    };
    for (const Case& c : cases) {
        MqttSettings s;
        const std::string error = parseBrokerUrl(c.url, s);
        EXPECT_EQ(error.empty(), c.ok) << c.url << ": " << error;
        if (c.ok) {
            EXPECT_EQ(s.host, c.host) << c.url;
            EXPECT_EQ(s.port, c.port) << c.url;
            EXPECT_EQ(s.tls, c.tls) << c.url;
        }
    }
    // A name can neither add topic levels nor subscribe others by wildcard.
    EXPECT_EQ(topicLevel("1号线/A+#"), "1号线_A__");
    EXPECT_EQ(topicLevel(""), "_");
}

TEST(MqttSettingsTest, CredentialsComeFromTheirFile) {
    testing::TempDir dir;
    std::ofstream(dir.file("ok")) << "# plant broker\n user = logger \npassword=p=ss word\n";
    std::ofstream(dir.file("nouser")) << "password=x\n";
    std::string error;
    const std::optional<MqttCredentials> c = readCredentials(dir.file("ok"), error);
    ASSERT_TRUE(c) << error;
    EXPECT_EQ(c->user, "logger");
    EXPECT_EQ(c->password, "p=ss word");
    EXPECT_FALSE(readCredentials(dir.file("nouser"), error));
    EXPECT_FALSE(readCredentials(dir.file("missing"), error));
}

/// A drive's state goes out when it changes, at most once a second, and the
/// change held back goes out when the second is over.
TEST(MqttStatePublisher, ChangesPacedToOneASecondPerDrive) {
    LinkSnapshot view;
    DriveRecord& d = view.table.slots[0];
    d.name = "5#QD30-7.50";
    d.address = "5";
    d.series = "QD30";
    d.online = 1;
    std::vector<std::string> sent;
    DriveStatePublisher p("velkaro/站", "站", [&](const std::string& topic, std::string, bool) {
        sent.push_back(topic);
    });
    const auto t0 = Clock::time_point{} + 100s;
    p.update(view, t0, 0);
    EXPECT_TRUE(sent.empty()) << "no state before the drive's first read";
    view.statusRead[0] = true;
    struct Step {
        std::chrono::milliseconds at;
        int32_t frequency;
        std::size_t sentSoFar;
    };
    const Step steps[] = {
        {0ms, 0, 1},                          // first read
        {100ms, 0, 1},                        // nothing changed
        {300ms, 1000, 1},                     // changed within the second: held back
        {999ms, 1000, 1},  {1000ms, 1000, 2}, // the second is over
        {1100ms, 1000, 2}, {2500ms, 2000, 3}, // a change after a quiet second goes at once
    };
    for (const Step& s : steps) {
        d.status[1] = s.frequency;
        p.update(view, t0 + s.at, 0);
        EXPECT_EQ(sent.size(), s.sentSoFar) << s.at.count() << " ms";
    }
    EXPECT_EQ(sent.back(), "velkaro/站/5/state");
}

/// A drive taken out of the table leaves no state standing on the broker: an
/// empty retained message on its state topic (and its discovery topics), once;
/// a drive that only stopped answering keeps its topic, with the lost state.
TEST(MqttStatePublisher, ADriveTakenOutClearsItsRetainedTopics) {
    struct Sent {
        std::string topic;
        bool empty;
    };
    struct Case {
        const char* label;
        bool discovery;
        bool readFirst;                            ///< published before it went
        std::function<void(LinkSnapshot&)> change; ///< what happens to slot 0
        std::vector<std::string> cleared;          ///< topics sent empty, in order
        bool stateAgain;                           ///< slot 0's topic sent with a body
        bool resend; ///< publishing turned off and on again before the change
    };
    const std::string state5 = "velkaro/站/5/state";
    const std::string config5 = "homeassistant/sensor/velkaro_e7ab99_5/";
    std::vector<std::string> allConfigs;
    for (const char* key : {"state", "output_frequency", "set_frequency", "output_current",
                            "output_voltage", "bus_voltage", "torque"}) {
        allConfigs.push_back(config5 + key + "/config");
    }
    std::vector<std::string> withDiscovery{state5};
    withDiscovery.insert(withDiscovery.end(), allConfigs.begin(), allConfigs.end());
    const auto removed = [](LinkSnapshot& v) {
        v.table.slots[0] = DriveRecord{};
        v.statusRead[0] = false;
    };
    const Case cases[] = {
        {"removed", false, true, removed, {state5}, false, false},
        {"removed, with discovery", true, true, removed, withDiscovery, false, false},
        {"removed while publishing was off", false, true, removed, {state5}, false, true},
        {"removed while off, with discovery", true, true, removed, withDiscovery, false, true},
        {"unchanged while off: sent again", false, true, [](LinkSnapshot&) {}, {}, true, true},
        {"removed before its first read", false, false, removed, {}, false, false},
        {"lost, not removed",
         false,
         true,
         [](LinkSnapshot& v) { v.table.slots[0].online = 0; },
         {},
         true,
         false},
        {"renamed at its address",
         false,
         true,
         [](LinkSnapshot& v) { v.table.slots[0].name = "泵房"; },
         {},
         true,
         false},
        {"slot taken by another address",
         false,
         true,
         [](LinkSnapshot& v) {
             v.table.slots[0].address = "6";
             v.table.slots[0].name = "6#QD30-7.50";
         },
         {state5},
         false,
         false},
        {"removed while another slot took its address",
         false,
         true,
         [&](LinkSnapshot& v) {
             removed(v);
             v.table.slots[4] = DriveRecord{};
             v.table.slots[4].name = "5#QD10-0.75";
             v.table.slots[4].address = "5";
             v.table.slots[4].series = "QD10";
             v.table.slots[4].online = 1;
             v.statusRead[4] = true;
         },
         {},
         true,
         false},
    };
    for (const Case& c : cases) {
        LinkSnapshot view;
        DriveRecord& d = view.table.slots[0];
        d.name = "5#QD30-7.50";
        d.address = "5";
        d.series = "QD30";
        d.online = 1;
        view.statusRead[0] = c.readFirst;
        std::vector<Sent> sent;
        DriveStatePublisher p(
            "velkaro/站", "站",
            [&](const std::string& topic, std::string payload, bool retained) {
                EXPECT_TRUE(retained) << c.label;
                sent.push_back({topic, payload.empty()});
            },
            c.discovery);
        const auto t0 = Clock::time_point{} + 100s;
        p.update(view, t0, 0);
        sent.clear();
        if (c.resend) {
            p.resend();
        }
        c.change(view);
        p.update(view, t0 + 2s, 0);
        p.update(view, t0 + 4s, 0); // said once
        std::vector<std::string> cleared;
        bool stateAgain = false;
        for (const Sent& s : sent) {
            if (s.empty) {
                cleared.push_back(s.topic);
            } else if (s.topic == state5) {
                stateAgain = true;
            }
        }
        EXPECT_EQ(cleared, c.cleared) << c.label;
        EXPECT_EQ(stateAgain, c.stateAgain) << c.label;
    }
}

// ------------------------------------------------ logger, broker and client

constexpr const char* kStatus = "velkaro/测试站/status";
constexpr const char* kState1 = "velkaro/测试站/1/state";
constexpr const char* kState3 = "velkaro/测试站/3/state";

class MqttLogger : public ::testing::Test {
protected:
    void SetUp() override {
        if (!testing::MqttBroker::available()) {
            GTEST_SKIP() << "no mosquitto broker (Debian package mosquitto)";
        }
        setenv("XDG_CONFIG_HOME", m_dir.path().c_str(), 1);
        ASSERT_TRUE(m_broker.start());
        ASSERT_TRUE(m_sim.start(m_dir.file("bus"), {"1:QD10:75", "3:QD30:750"}));
    }

    void startLogger() {
        ASSERT_TRUE(m_logger.start({testing::binaryDir() + "/src/bus/velkaro-bus", "log",
                                    "--device", m_dir.file("bus"), "--from", "1", "--count", "3",
                                    "--station", testing::kTestStation, "--mqtt", m_broker.url()}));
    }

    testing::TempDir m_dir;
    testing::MqttBroker m_broker;
    testing::SimProcess m_sim;
    testing::ChildProcess m_logger;
};

/// Retained states and the status reach a client; when the broker restarts
/// (losing what it held) the logger reconnects and gives every state again;
/// a drive's trip is published; a logger that dies leaves its will.
TEST_F(MqttLogger, StatesSurviveBrokerRestartAndTheWillTellsADeadLogger) {
    testing::RecordsDatabase db(testing::Engine::SQLite);
    testing::MqttSubscriber client(m_broker.port());
    startLogger();
    ASSERT_TRUE(client.waitFor(kState1, "\"name\":\"1#QD10-7.5\"", 8s)) << m_logger.lines();
    ASSERT_TRUE(client.waitFor(kState3, "\"state\":\"停止中\"", 2s)) << m_logger.lines();
    EXPECT_EQ(client.last(kStatus), "online");

    ASSERT_TRUE(m_broker.stop());
    ASSERT_TRUE(m_logger.waitForLine("不可达", 3s)) << m_logger.lines();
    client.forget();
    ASSERT_TRUE(m_broker.start());
    ASSERT_TRUE(m_logger.waitForLine("MQTT 代理已连接", 5s)) << m_logger.lines();
    EXPECT_TRUE(client.waitFor(kState1, "\"address\":1", 4s));
    EXPECT_TRUE(client.waitFor(kState3, "\"address\":3", 1s));
    EXPECT_TRUE(client.waitFor(kStatus, "online", 1s));

    m_sim.command("fault 3 2");
    EXPECT_TRUE(m_logger.waitForLine("3#QD30-7.50 故障中", 3s)) << m_logger.lines();
    EXPECT_TRUE(client.waitFor(kState3, "\"state\":\"故障中\"", 2s)) << client.last(kState3);

    m_logger.kill(SIGKILL);
    EXPECT_TRUE(client.waitFor(kStatus, "offline", 3s)) << "the will";
}

/// The port lost and back: the drives are logged again; SIGTERM ends the
/// logger cleanly with "offline" and its rows in the data source.
TEST_F(MqttLogger, PortLossAndReturnThenCleanEndOnSigterm) {
    testing::RecordsDatabase db(testing::Engine::SQLite);
    if (!db.skipReason().empty()) {
        GTEST_SKIP() << db.skipReason();
    }
    testing::MqttSubscriber client(m_broker.port());
    startLogger();
    // Read at least once: from now on every pass has its row.
    ASSERT_TRUE(client.waitFor(kState3, "\"address\":3", 8s)) << m_logger.lines();
    m_sim.kill(SIGKILL);
    ASSERT_TRUE(m_logger.waitForLine("失去连接", 3s)) << m_logger.lines();
    ASSERT_TRUE(m_sim.start(m_dir.file("bus"), {"1:QD10:75", "3:QD30:750"}));
    ASSERT_TRUE(m_logger.waitForLine("已重新打开", 7s)) << m_logger.lines();
    ASSERT_TRUE(client.waitFor(kState3, "\"state\":\"停止中\"", 5s)) << client.last(kState3);
    ASSERT_TRUE(client.waitFor(kState1, "\"state\":\"停止中\"", 2s)) << client.last(kState1);

    m_logger.signal(SIGTERM);
    EXPECT_EQ(m_logger.wait(5s), 0);
    EXPECT_TRUE(m_logger.waitForLine("结束记录", 1s)) << m_logger.lines();
    EXPECT_TRUE(client.waitFor(kStatus, "offline", 2s));
    EXPECT_GT(db.countOf("3#QD30-7.50"), 0) << "a pass every 5 s\n" << m_logger.lines();
    for (const std::string& row : db.rows()) {
        EXPECT_TRUE(row.ends_with(std::string("|") + testing::kTestStation)) << row;
    }
}

/// Local time as the rows carry it, "YYYY-MM-DD HH:MM:SS".
std::string rowTime(std::time_t t) {
    std::tm local{};
    localtime_r(&t, &local);
    char text[32];
    std::strftime(text, sizeof text, "%Y-%m-%d %H:%M:%S", &local);
    return text;
}

/// Another program holds the SQLite database locked: the logger says the
/// data source is down, polls and publishes on meanwhile (a trip is told and
/// published), says it is up once the lock is let go, and the rows of the
/// passes made meanwhile go in with what the drives said then.
TEST_F(MqttLogger, DataSourceDownAndBackWhilePollingAndPublishingGoOn) {
    testing::RecordsDatabase db(testing::Engine::SQLite);
    if (!db.skipReason().empty()) {
        GTEST_SKIP() << db.skipReason();
    }
    testing::MqttSubscriber client(m_broker.port());
    startLogger();
    ASSERT_TRUE(client.waitFor(kState3, "\"state\":\"停止中\"", 8s)) << m_logger.lines();
    // The table is there and a pass went in.
    for (const auto end = Clock::now() + 10s; db.countOf("3#QD30-7.50") == 0;) {
        ASSERT_LT(Clock::now(), end) << m_logger.lines();
        std::this_thread::sleep_for(200ms);
    }

    soci::session other("odbc", std::string(kRunRecordConnect));
    other << "begin exclusive";
    const std::time_t lockedAt = std::time(nullptr);
    ASSERT_TRUE(m_logger.waitForLine("运行记录暂停", 20s)) << m_logger.lines();
    m_sim.command("fault 3 2");
    EXPECT_TRUE(m_logger.waitForLine("3#QD30-7.50 故障中", 3s)) << m_logger.lines();
    EXPECT_TRUE(client.waitFor(kState3, "\"state\":\"故障中\"", 3s)) << client.last(kState3);
    // A pass taken while the trip stands, still locked out.
    std::this_thread::sleep_for(6s);
    other << "commit";
    const std::time_t freedAt = std::time(nullptr);
    ASSERT_TRUE(m_logger.waitForLine("数据源恢复，运行记录继续", 20s)) << m_logger.lines();

    // The passes that waited go in after the one that found it back.
    int waited = 0;
    bool tripRow = false;
    std::string all;
    for (const auto end = Clock::now() + 15s; Clock::now() < end && (waited < 2 || !tripRow);) {
        std::this_thread::sleep_for(200ms);
        waited = 0;
        all.clear();
        for (const std::string& row : db.rows()) {
            all += row + "\n";
            const std::string time = row.substr(row.find('|') + 1, 19);
            if (row.starts_with("3#QD30-7.50|") && time > rowTime(lockedAt) &&
                time < rowTime(freedAt)) {
                ++waited;
                tripRow = tripRow || row.find("|故障中") != std::string::npos;
            }
        }
    }
    EXPECT_GE(waited, 2) << "a pass every 5 s while locked, " << rowTime(lockedAt) << " .. "
                         << rowTime(freedAt) << "\n"
                         << all << m_logger.lines();
    EXPECT_TRUE(tripRow) << "the trip, taken while locked\n" << all;
    EXPECT_TRUE(client.waitFor(kStatus, "online", 1s));
}

} // namespace VELKARO_UNITY_ID
} // namespace
} // namespace velkaro
