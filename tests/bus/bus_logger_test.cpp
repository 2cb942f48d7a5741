// velkaro-bus log against velkaro-sim on a pty and a real mosquitto broker on
// loopback, watched by a real MQTT client; and the published JSON itself.

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <fcntl.h>
#include <mosquitto.h>
#include <netinet/in.h>
#include <poll.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <mutex>
#include <regex>
#include <string>
#include <thread>
#include <vector>

#include "bus/bus_logger.h"
#include "link/link_snapshot.h"
#include "mqtt/drive_state_json.h"
#include "mqtt/drive_state_publisher.h"
#include "mqtt/mqtt_settings.h"
#include "registry/state_texts.h"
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

// ------------------------------------------------ logger, broker and client

/// A free TCP port on loopback, as the kernel hands one out.
int freePort() {
    const int s = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    bind(s, reinterpret_cast<sockaddr*>(&a), sizeof a);
    socklen_t length = sizeof a;
    getsockname(s, reinterpret_cast<sockaddr*>(&a), &length);
    close(s);
    return ntohs(a.sin_port);
}

/// A child process whose standard error is read line by line.
class Child {
public:
    ~Child() { kill(SIGKILL); }
    bool start(std::vector<std::string> args) {
        int pipeFds[2];
        if (pipe2(pipeFds, O_CLOEXEC) != 0) {
            return false;
        }
        m_pid = fork();
        if (m_pid == 0) {
            dup2(pipeFds[1], STDERR_FILENO);
            dup2(pipeFds[1], STDOUT_FILENO);
            std::vector<char*> argv;
            for (std::string& a : args) {
                argv.push_back(a.data());
            }
            argv.push_back(nullptr);
            execv(argv[0], argv.data());
            _exit(127);
        }
        close(pipeFds[1]);
        m_output = pipeFds[0];
        return m_pid > 0;
    }
    /// Reads until a line holding `text` came (true) or `limit` passed.
    bool waitForLine(const std::string& text, std::chrono::milliseconds limit) {
        const auto end = Clock::now() + limit;
        for (;;) {
            for (std::size_t at; (at = m_pending.find('\n')) != std::string::npos;) {
                const std::string line = m_pending.substr(0, at);
                m_pending.erase(0, at + 1);
                m_lines.push_back(line);
                if (line.find(text) != std::string::npos) {
                    return true;
                }
            }
            const auto left =
                std::chrono::duration_cast<std::chrono::milliseconds>(end - Clock::now());
            pollfd p{m_output, POLLIN, 0};
            if (left.count() <= 0 || poll(&p, 1, static_cast<int>(left.count())) <= 0) {
                return false;
            }
            char buffer[4096];
            const ssize_t n = read(m_output, buffer, sizeof buffer);
            if (n <= 0) {
                return false;
            }
            m_pending.append(buffer, static_cast<std::size_t>(n));
        }
    }
    void signal(int s) {
        if (m_pid > 0) {
            ::kill(m_pid, s);
        }
    }
    /// Waits for the end; the exit status, -1 when it did not end in time.
    int wait(std::chrono::milliseconds limit) {
        const auto end = Clock::now() + limit;
        while (m_pid > 0 && Clock::now() < end) {
            int status = 0;
            if (waitpid(m_pid, &status, WNOHANG) == m_pid) {
                m_pid = -1;
                return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
            }
            std::this_thread::sleep_for(10ms);
        }
        return -1;
    }
    void kill(int s) {
        if (m_pid > 0) {
            ::kill(m_pid, s);
            waitpid(m_pid, nullptr, 0);
            m_pid = -1;
        }
        if (m_output >= 0) {
            close(m_output);
            m_output = -1;
        }
    }
    std::string lines() const {
        std::string all;
        for (const std::string& l : m_lines) {
            all += l + '\n';
        }
        return all + m_pending;
    }

private:
    pid_t m_pid = -1;
    int m_output = -1;
    std::string m_pending;
    std::vector<std::string> m_lines;
};

/// A plain MQTT client on velkaro/#: the last payload of each topic.
class Subscriber {
public:
    explicit Subscriber(int port) {
        mosquitto_lib_init();
        m_client = mosquitto_new(nullptr, true, this);
        mosquitto_connect_callback_set(m_client, [](mosquitto* m, void*, int rc) {
            if (rc == 0) {
                mosquitto_subscribe(m, nullptr, "velkaro/#", 1);
            }
        });
        mosquitto_message_callback_set(m_client, [](mosquitto*, void* self,
                                                    const mosquitto_message* m) {
            auto& s = *static_cast<Subscriber*>(self);
            std::lock_guard<std::mutex> lock(s.m_mutex);
            s.m_last[m->topic] = std::string(static_cast<const char*>(m->payload),
                                             static_cast<std::size_t>(std::max(m->payloadlen, 0)));
        });
        mosquitto_reconnect_delay_set(m_client, 1, 1, false);
        mosquitto_connect_async(m_client, "127.0.0.1", port, 10);
        mosquitto_loop_start(m_client);
    }
    ~Subscriber() {
        mosquitto_disconnect(m_client);
        mosquitto_loop_stop(m_client, false);
        mosquitto_destroy(m_client);
    }
    Subscriber(const Subscriber&) = delete;
    Subscriber& operator=(const Subscriber&) = delete;

    std::string last(const std::string& topic) {
        std::lock_guard<std::mutex> lock(m_mutex);
        const auto found = m_last.find(topic);
        return found == m_last.end() ? std::string() : found->second;
    }
    void forget() {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_last.clear();
    }
    /// Waits until the topic's last payload holds `text`.
    bool waitFor(const std::string& topic, const std::string& text,
                 std::chrono::milliseconds limit) {
        for (const auto end = Clock::now() + limit; Clock::now() < end;) {
            if (last(topic).find(text) != std::string::npos) {
                return true;
            }
            std::this_thread::sleep_for(20ms);
        }
        return false;
    }

private:
    mosquitto* m_client = nullptr;
    std::mutex m_mutex;
    std::map<std::string, std::string> m_last;
};

constexpr const char* kMosquitto = "/usr/sbin/mosquitto";
constexpr const char* kStatus = "velkaro/测试站/status";
constexpr const char* kState1 = "velkaro/测试站/1/state";
constexpr const char* kState3 = "velkaro/测试站/3/state";

class MqttLogger : public ::testing::Test {
protected:
    void SetUp() override {
        if (!std::filesystem::exists(kMosquitto)) {
            GTEST_SKIP() << "no mosquitto broker (Debian package mosquitto)";
        }
        setenv("XDG_CONFIG_HOME", m_dir.path().c_str(), 1);
        m_port = freePort();
        std::ofstream(m_dir.file("broker.conf"))
            << "listener " << m_port << " 127.0.0.1\nallow_anonymous true\n";
        ASSERT_TRUE(startBroker());
        ASSERT_TRUE(m_sim.start(m_dir.file("bus"), {"1:QD10:75", "3:QD30:750"}));
    }

    bool startBroker() {
        if (!m_broker.start({kMosquitto, "-c", m_dir.file("broker.conf")})) {
            return false;
        }
        return m_broker.waitForLine("running", 5s);
    }

    void startLogger() {
        ASSERT_TRUE(m_logger.start({testing::binaryDir() + "/src/bus/velkaro-bus", "log",
                                    "--device", m_dir.file("bus"), "--from", "1", "--count", "3",
                                    "--station", testing::kTestStation, "--mqtt",
                                    "mqtt://127.0.0.1:" + std::to_string(m_port)}));
    }

    testing::TempDir m_dir;
    int m_port = 0;
    Child m_broker;
    testing::SimProcess m_sim;
    Child m_logger;
};

/// Retained states and the status reach a client; when the broker restarts
/// (losing what it held) the logger reconnects and gives every state again;
/// a drive's trip is published; a logger that dies leaves its will.
TEST_F(MqttLogger, StatesSurviveBrokerRestartAndTheWillTellsADeadLogger) {
    testing::RecordsDatabase db(testing::Engine::SQLite);
    Subscriber client(m_port);
    startLogger();
    ASSERT_TRUE(client.waitFor(kState1, "\"name\":\"1#QD10-7.5\"", 8s)) << m_logger.lines();
    ASSERT_TRUE(client.waitFor(kState3, "\"state\":\"停止中\"", 2s)) << m_logger.lines();
    EXPECT_EQ(client.last(kStatus), "online");

    m_broker.signal(SIGTERM);
    ASSERT_EQ(m_broker.wait(3s), 0);
    ASSERT_TRUE(m_logger.waitForLine("不可达", 3s)) << m_logger.lines();
    client.forget();
    ASSERT_TRUE(startBroker());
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
    Subscriber client(m_port);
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

} // namespace VELKARO_UNITY_ID
} // namespace
} // namespace velkaro
