// The module read as a screen reader reads it: over AT-SPI, from a process of its own, on a private
// X display, session bus and accessibility bus, so nothing of the machine's desktop takes part.
#include <atspi/atspi.h>
#include <dbus/dbus.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "child_process.h"

namespace kinlo::e2e {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

// Generous: every step polls, so a fast machine never waits for it.
constexpr auto kStartTimeout = 60s;
constexpr auto kStepTimeout = 30s;
constexpr auto kPoll = 50ms;

struct GObjectUnref {
    void operator()(void* object) const {
        if (object != nullptr) g_object_unref(object);
    }
};
template <class T>
using Ref = std::unique_ptr<T, GObjectUnref>;

std::string takeString(gchar* text) {
    std::string result = text != nullptr ? text : "";
    g_free(text);
    return result;
}

// One node as the reader saw it when the tree was read.
struct Node {
    Ref<AtspiAccessible> accessible;
    AtspiRole role = ATSPI_ROLE_INVALID;
    std::string name;
    std::string description;
    bool showing = false;
    bool enabled = false;
};

std::string describe(const Node& node) {
    gchar* role = atspi_role_get_name(node.role);
    return "\"" + node.name + "\" (" + takeString(role) + ")";
}

// Every node under `root` in the reader's order (depth first, children in order); reading again
// each time, as nothing is cached.
void readTree(AtspiAccessible* accessible, std::vector<Node>& nodes, int depth = 0) {
    if (depth > 64) return;
    GError* error = nullptr;
    const int count = atspi_accessible_get_child_count(accessible, &error);
    if (error != nullptr) {
        g_clear_error(&error);
        return;
    }
    for (int i = 0; i < count; ++i) {
        Ref<AtspiAccessible> child(atspi_accessible_get_child_at_index(accessible, i, &error));
        if (error != nullptr || child == nullptr) {
            g_clear_error(&error);
            continue;
        }
        Node node;
        node.role = atspi_accessible_get_role(child.get(), nullptr);
        node.name = takeString(atspi_accessible_get_name(child.get(), nullptr));
        node.description = takeString(atspi_accessible_get_description(child.get(), nullptr));
        Ref<AtspiStateSet> states(atspi_accessible_get_state_set(child.get()));
        node.showing = states && atspi_state_set_contains(states.get(), ATSPI_STATE_SHOWING);
        node.enabled = states && atspi_state_set_contains(states.get(), ATSPI_STATE_ENABLED);
        AtspiAccessible* raw = child.get();
        node.accessible = std::move(child);
        nodes.push_back(std::move(node));
        readTree(raw, nodes, depth + 1);
    }
}

std::vector<std::string> actionNames(AtspiAccessible* accessible) {
    std::vector<std::string> names;
    Ref<AtspiAction> action(atspi_accessible_get_action_iface(accessible));
    if (!action) return names;
    const int count = atspi_action_get_n_actions(action.get(), nullptr);
    for (int i = 0; i < count; ++i) names.push_back(takeString(atspi_action_get_action_name(action.get(), i, nullptr)));
    return names;
}

bool press(AtspiAccessible* accessible) {
    Ref<AtspiAction> action(atspi_accessible_get_action_iface(accessible));
    if (!action) return false;
    const int count = atspi_action_get_n_actions(action.get(), nullptr);
    for (int i = 0; i < count; ++i) {
        if (takeString(atspi_action_get_action_name(action.get(), i, nullptr)) == "Press") {
            GError* error = nullptr;
            const bool done = atspi_action_do_action(action.get(), i, &error);
            g_clear_error(&error);
            return done;
        }
    }
    return false;
}

// Polls `condition` until it holds or `timeout` passes.
bool waitUntil(const std::function<bool()>& condition, std::chrono::milliseconds timeout) {
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    while (!condition()) {
        if (std::chrono::steady_clock::now() >= deadline) return false;
        std::this_thread::sleep_for(kPoll);
    }
    return true;
}

// Whether the accessibility bus launcher owns its name on the session bus at `address`. Qt asks for
// the accessibility bus once, when the application starts, and stays silent for good if the
// launcher is not up yet, as happens on a loaded machine.
bool accessibilityBusIsUp(const std::string& address) {
    DBusError error;
    dbus_error_init(&error);
    DBusConnection* connection = dbus_connection_open_private(address.c_str(), &error);
    bool up = false;
    if (connection != nullptr) {
        if (dbus_bus_register(connection, &error)) up = dbus_bus_name_has_owner(connection, "org.a11y.Bus", &error);
        dbus_connection_close(connection);
        dbus_connection_unref(connection);
    }
    dbus_error_free(&error);
    return up;
}

// The display, the buses and the backend are shared by the walks of this process (AT-SPI is set up
// once a process); each walk starts kinlo-host of its own and reads the window of that process.
class ScreenReaderWalk : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        // Named after the walks this process runs (ctest runs each in a process of its own, in parallel).
        std::string walks = GTEST_FLAG_GET(filter);
        std::replace_if(walks.begin(), walks.end(), [](char c) { return !std::isalnum(c) && c != '.' && c != '-'; }, '_');
        _dir = fs::path(KINLO_E2E_OUT) / ("screen-reader-" + walks);
        fs::remove_all(_dir);
        fs::create_directories(_dir);
        try {
            startDesktop();
        } catch (const std::exception& error) {
            _setupError = error.what();
        }
    }

    static void TearDownTestSuite() {
        if (_readerStarted) atspi_exit();
        // What the module talked to, then the buses; the accessibility bus goes down with its launcher.
        _backend.reset();
        _accessibilityBus.reset();
        _sessionBus.reset();
        _display.reset();
    }

    static std::unique_ptr<ChildProcess> start(const std::string& name, std::vector<std::string> argv,
                                               const std::map<std::string, std::string>& environment) {
        return std::make_unique<ChildProcess>(ChildProcess::Launch{.argv = std::move(argv),
                                                                   .workingDir = _dir,
                                                                   .environment = environment,
                                                                   .stdoutFile = _dir / (name + ".out"),
                                                                   .stderrFile = _dir / (name + ".err")});
    }

    static std::string firstLine(ChildProcess& process, const std::string& name, const std::string& prefix) {
        const auto line = process.waitForLine(_dir / (name + ".out"), prefix, kStartTimeout);
        if (!line || (line->empty() && prefix.empty()))
            throw std::runtime_error(name + " did not start: " + readText(_dir / (name + ".err")));
        return *line;
    }

    static void startDesktop() {
        // A display of our own: Qt and the reader find the accessibility bus through its root window.
        // Checked with a client before anything uses it: on a loaded machine the number was once read
        // before the display took connections, and kinlo-host then found no display at all.
        // -noreset: the display otherwise resets when its last client (the check, the bus launcher)
        // leaves, and refuses kinlo-host if it connects meanwhile.
        for (int attempt = 1;; ++attempt) {
            _display = start("xvfb", {KINLO_XVFB_EXE, "-displayfd", "1", "-screen", "0", "1280x1024x24", "-nolisten",
                                      "tcp", "-noreset"},
                             {});
            std::string display;
            const bool answers = waitUntil(
                [&] {
                    display = ":" + firstLine(*_display, "xvfb", "");
                    return std::system(("xdpyinfo -display " + display + " >/dev/null 2>&1").c_str()) == 0;
                },
                kStepTimeout);
            if (answers) {
                _environment["DISPLAY"] = display;
                break;
            }
            if (attempt == 3) throw std::runtime_error("the private display never answered: " + readText(_dir / "xvfb.err"));
            _display.reset();
        }
        _sessionBus = start("session-bus", {KINLO_DBUS_DAEMON_EXE, "--session", "--nofork", "--print-address=1"},
                            _environment);
        _environment["DBUS_SESSION_BUS_ADDRESS"] = "unix:" + firstLine(*_sessionBus, "session-bus", "unix:");
        _accessibilityBus = start("atspi", {KINLO_ATSPI_LAUNCHER_EXE, "--launch-immediately"}, _environment);
        const std::string sessionAddress = _environment["DBUS_SESSION_BUS_ADDRESS"];
        if (!waitUntil([&] { return accessibilityBusIsUp(sessionAddress); }, kStartTimeout))
            throw std::runtime_error("the accessibility bus did not start: " + readText(_dir / "atspi.err"));
        _backend = start("backend", {KINLO_BACKEND_EXE, "--port", "0"}, {});
        _backendUrl = firstLine(*_backend, "backend", "listening on ");

        // The reader (this process) joins the same buses before it asks for anything.
        for (const auto& [name, value] : _environment) setenv(name.c_str(), value.c_str(), 1);
        if (atspi_init() != 0) throw std::runtime_error("AT-SPI was already set up in this process");
        _readerStarted = true;
    }

    void SetUp() override { ASSERT_TRUE(_setupError.empty()) << _setupError; }

    void TearDown() override {
        _frame.reset();
        _host.reset();
    }

    // Starts kinlo-host on the demo backend, with `configuration` (JSON) instead of the demo one when given.
    void startHost(const std::string& configuration = {}) {
        auto environment = _environment;
        environment.insert({{"QT_QPA_PLATFORM", "xcb"},
                            {"QSG_RHI_BACKEND", "opengl"},
                            {"QT_QUICK_CONTROLS_STYLE", "Basic"},
                            {"QT_ACCESSIBILITY", "1"},
                            {"QT_LINUX_ACCESSIBILITY_ALWAYS_ON", "1"}});
        std::vector<std::string> argv{KINLO_HOST_EXE, "--cache-dir", (_dir / "cache").string(), "--font-dir",
                                      KINLO_E2E_FONT_DIR};
        if (configuration.empty()) {
            argv.insert(argv.end(), {"--backend", _backendUrl});
        } else {
            const fs::path file = _dir / "configuration.json";
            std::ofstream(file) << configuration;
            argv.insert(argv.end(), {"--config", file.string()});
        }
        _host = start("host", argv, environment);
    }

    // The module's window as the reader finds it on the desktop: the one of this walk's kinlo-host.
    AtspiAccessible* frame() {
        if (_frame) return _frame.get();
        waitUntil(
            [&] {
                Ref<AtspiAccessible> desktop(atspi_get_desktop(0));
                const int apps = desktop ? atspi_accessible_get_child_count(desktop.get(), nullptr) : 0;
                for (int i = 0; i < apps; ++i) {
                    Ref<AtspiAccessible> app(atspi_accessible_get_child_at_index(desktop.get(), i, nullptr));
                    if (!app || atspi_accessible_get_process_id(app.get(), nullptr) != guint(_host->pid())) continue;
                    atspi_accessible_set_cache_mask(app.get(), ATSPI_CACHE_NONE);
                    const int windows = atspi_accessible_get_child_count(app.get(), nullptr);
                    for (int w = 0; w < windows; ++w) {
                        Ref<AtspiAccessible> window(atspi_accessible_get_child_at_index(app.get(), w, nullptr));
                        if (window && takeString(atspi_accessible_get_name(window.get(), nullptr)) == "KINLO SDK Module") {
                            _frame = std::move(window);
                            return true;
                        }
                    }
                }
                return false;
            },
            kStartTimeout);
        return _frame.get();
    }

    std::string startFailure() const {
        return "the module's window never reached the accessibility bus\n--- kinlo-host stderr:\n" +
               readText(_dir / "host.err") + "--- at-spi:\n" + readText(_dir / "atspi.err");
    }

    std::vector<Node> read() {
        std::vector<Node> nodes;
        if (AtspiAccessible* window = frame()) readTree(window, nodes);
        return nodes;
    }

    // The showing nodes once every one of `names` shows among them (with `role` when given) and none
    // of `gone` does: a page transition has ended.
    std::vector<Node> waitForShowing(const std::vector<std::string>& names, std::optional<AtspiRole> role = {},
                                     const std::vector<std::string>& gone = {}) {
        std::vector<Node> nodes;
        const auto shows = [&](const std::string& name, std::optional<AtspiRole> withRole) {
            return std::any_of(nodes.begin(), nodes.end(), [&](const Node& node) {
                return node.showing && node.name == name && (!withRole || node.role == *withRole);
            });
        };
        waitUntil(
            [&] {
                nodes = read();
                return std::all_of(names.begin(), names.end(), [&](const auto& name) { return shows(name, role); }) &&
                       std::none_of(gone.begin(), gone.end(), [&](const auto& name) { return shows(name, {}); });
            },
            kStepTimeout);
        return nodes;
    }

    std::string transcript(const std::vector<Node>& nodes) const {
        std::string text = "\n--- the reader's tree (showing nodes):\n";
        for (const Node& node : nodes)
            if (node.showing) text += "  " + describe(node) + "\n";
        return text + "--- kinlo-host stderr:\n" + readText(_dir / "host.err") + "--- in " + _dir.string();
    }

    static inline fs::path _dir;
    static inline std::string _setupError;
    static inline std::map<std::string, std::string> _environment;
    static inline std::unique_ptr<ChildProcess> _display;
    static inline std::unique_ptr<ChildProcess> _sessionBus;
    static inline std::unique_ptr<ChildProcess> _accessibilityBus;
    static inline std::unique_ptr<ChildProcess> _backend;
    static inline std::string _backendUrl;
    static inline bool _readerStarted = false;
    std::unique_ptr<ChildProcess> _host;
    Ref<AtspiAccessible> _frame;
};

const Node* showing(const std::vector<Node>& nodes, const std::string& name) {
    const auto found = std::find_if(nodes.begin(), nodes.end(),
                                    [&](const Node& node) { return node.showing && node.name == name; });
    return found != nodes.end() ? &*found : nullptr;
}

// Where the first showing node named `name` comes in the reader's order; -1 when none.
long positionOf(const std::vector<Node>& nodes, const std::string& name) {
    const auto found = std::find_if(nodes.begin(), nodes.end(),
                                    [&](const Node& node) { return node.showing && node.name == name; });
    return found != nodes.end() ? found - nodes.begin() : -1;
}

TEST_F(ScreenReaderWalk, DashboardThenHealthScoreByPressActions) {
    startHost();
    ASSERT_NE(frame(), nullptr) << startFailure();

    // The dashboard: the five tiles and the close button are named buttons that can be pressed.
    const std::vector<std::string> tiles{"Assessments", "Prescriptions", "Session Builder", "Your Sessions",
                                         "kinlo Health Score"};
    std::vector<std::string> buttons = tiles;
    buttons.push_back("Close");
    std::vector<Node> nodes = waitForShowing(buttons, ATSPI_ROLE_PUSH_BUTTON);
    for (const std::string& name : buttons) {
        const Node* button = showing(nodes, name);
        ASSERT_NE(button, nullptr) << name << transcript(nodes);
        EXPECT_EQ(button->role, ATSPI_ROLE_PUSH_BUTTON) << describe(*button);
        EXPECT_TRUE(button->enabled) << describe(*button);
        // Offered once: a reader lists every action it is given.
        const auto actions = actionNames(button->accessible.get());
        EXPECT_EQ(std::count(actions.begin(), actions.end(), "Press"), 1) << describe(*button);
    }
    EXPECT_FALSE(showing(nodes, "kinlo Health Score")->description.empty());
    const Node* header = showing(nodes, "Movement\nHealth Dashboard");
    ASSERT_NE(header, nullptr) << transcript(nodes);
    EXPECT_EQ(header->role, ATSPI_ROLE_HEADING);
    EXPECT_LT(positionOf(nodes, "Movement\nHealth Dashboard"), positionOf(nodes, "Assessments"));

    // Pressing the tile through its action opens the health score.
    ASSERT_TRUE(press(showing(nodes, "kinlo Health Score")->accessible.get())) << transcript(nodes);
    const std::string ring = "Health score 72 out of 100";
    const std::vector<std::string> flags{"Neck, green", "Shoulders, yellow", "Upper Back, green"};
    std::vector<std::string> page{"Back", "Health Score", ring, "Body Segments", "SEE ALL"};
    page.insert(page.end(), flags.begin(), flags.end());
    nodes = waitForShowing(page, {}, tiles);
    for (const std::string& name : page) ASSERT_NE(showing(nodes, name), nullptr) << name << transcript(nodes);

    EXPECT_EQ(showing(nodes, "Back")->role, ATSPI_ROLE_PUSH_BUTTON);
    EXPECT_EQ(showing(nodes, "Health Score")->role, ATSPI_ROLE_HEADING);
    EXPECT_EQ(showing(nodes, "SEE ALL")->role, ATSPI_ROLE_PUSH_BUTTON);
    const Node* score = showing(nodes, ring);
    EXPECT_EQ(score->role, ATSPI_ROLE_PROGRESS_BAR);
    Ref<AtspiValue> value(atspi_accessible_get_value_iface(score->accessible.get()));
    ASSERT_TRUE(value) << "the ring has no value interface";
    EXPECT_DOUBLE_EQ(atspi_value_get_current_value(value.get(), nullptr), 72);
    EXPECT_DOUBLE_EQ(atspi_value_get_minimum_value(value.get(), nullptr), 0);
    EXPECT_DOUBLE_EQ(atspi_value_get_maximum_value(value.get(), nullptr), 100);
    // The score and "/100" drawn in the ring are not read a second time.
    EXPECT_EQ(showing(nodes, "72"), nullptr) << transcript(nodes);

    // Top to bottom, as a person sees the page; the flags only once, as their words.
    std::vector<long> order;
    for (const std::string& name : page) order.push_back(positionOf(nodes, name));
    EXPECT_TRUE(std::is_sorted(order.begin(), order.end())) << transcript(nodes);
    for (const char* label : {"Neck", "Shoulders", "Upper Back"})
        EXPECT_EQ(showing(nodes, label), nullptr) << label << transcript(nodes);
    // The dashboard under the page is no longer read.
    for (const std::string& tile : tiles) EXPECT_EQ(showing(nodes, tile), nullptr) << tile << transcript(nodes);

    // SEE ALL lists every flag, each with its status in words; the button now says SEE LESS.
    ASSERT_TRUE(press(showing(nodes, "SEE ALL")->accessible.get())) << transcript(nodes);
    const std::vector<std::string> allFlags{"Neck, green",  "Shoulders, yellow", "Upper Back, green", "Lower Back, red",
                                            "Hips, red",    "Knees, yellow",     "Ankles, green"};
    std::vector<std::string> expanded = allFlags;
    expanded.push_back("SEE LESS");
    nodes = waitForShowing(expanded, {}, {"SEE ALL"});
    for (const std::string& name : expanded) EXPECT_NE(showing(nodes, name), nullptr) << name << transcript(nodes);

    // Back, pressed by the reader, returns to the dashboard.
    const Node* back = showing(nodes, "Back");
    ASSERT_NE(back, nullptr) << transcript(nodes);
    ASSERT_TRUE(press(back->accessible.get()));
    nodes = waitForShowing(tiles, ATSPI_ROLE_PUSH_BUTTON, {"Back"});
    for (const std::string& tile : tiles) EXPECT_NE(showing(nodes, tile), nullptr) << tile << transcript(nodes);
}

// The named nodes a reader meets, in order, as "role: name".
std::vector<std::string> readingOrder(const std::vector<Node>& nodes) {
    std::vector<std::string> order;
    for (const Node& node : nodes) {
        if (!node.showing || node.name.empty()) continue;
        gchar* role = atspi_role_get_name(node.role);
        order.push_back(takeString(role) + ": " + node.name);
    }
    return order;
}

TEST_F(ScreenReaderWalk, DirectoryReadsTopToBottom) {
    startHost(R"({"apiKey": "demo-key", "userId": "demo-user", "apiBaseUrl": ")" + _backendUrl +
              R"(", "startingPage": "directory"})");
    ASSERT_NE(frame(), nullptr) << startFailure();
    const std::vector<Node> nodes = waitForShowing({"Close", "Assessments", "Prescriptions"}, ATSPI_ROLE_PUSH_BUTTON);
    // The close button of the bar first, though the bar is drawn over the list; the footer last.
    EXPECT_EQ(readingOrder(nodes),
              (std::vector<std::string>{"push button: Close", "label: Test your moves", "heading: Assessments",
                                        "push button: Assessments", "label: Improve your moves",
                                        "heading: Prescriptions", "push button: Prescriptions",
                                        "label: Powered by kinlo"}))
        << transcript(nodes);
}

bool doAction(AtspiAccessible* accessible, const std::string& name) {
    Ref<AtspiAction> action(atspi_accessible_get_action_iface(accessible));
    if (!action) return false;
    const int count = atspi_action_get_n_actions(action.get(), nullptr);
    for (int i = 0; i < count; ++i) {
        if (takeString(atspi_action_get_action_name(action.get(), i, nullptr)) != name) continue;
        GError* error = nullptr;
        const bool done = atspi_action_do_action(action.get(), i, &error);
        g_clear_error(&error);
        return done;
    }
    return false;
}

// The exercise player's controls by their names; the remaining time is a node whose value a
// reader asks for; going to the previous exercise is restart's second action.
TEST_F(ScreenReaderWalk, ThePlayersControlsAndThePreviousExerciseAction) {
    startHost(R"({"apiKey": "demo-key", "userId": "demo-user", "apiBaseUrl": ")" + _backendUrl +
              R"(", "startingPage": "prescriptions"})");
    ASSERT_NE(frame(), nullptr) << startFailure();
    std::vector<Node> nodes = waitForShowing({"Neck Turns"}, ATSPI_ROLE_PUSH_BUTTON);
    ASSERT_NE(showing(nodes, "Neck Turns"), nullptr) << transcript(nodes);
    ASSERT_TRUE(press(showing(nodes, "Neck Turns")->accessible.get())) << transcript(nodes);

    const std::vector<std::string> controls{"Back", "Audio settings", "Show instructions", "Restart", "Pause", "Next"};
    nodes = waitForShowing(controls, ATSPI_ROLE_PUSH_BUTTON);
    for (const std::string& name : controls) {
        const Node* control = showing(nodes, name);
        ASSERT_NE(control, nullptr) << name << transcript(nodes);
        EXPECT_EQ(control->role, ATSPI_ROLE_PUSH_BUTTON) << describe(*control);
    }
    const auto timer = std::find_if(nodes.begin(), nodes.end(), [](const Node& node) {
        return node.showing && node.name.starts_with("Time remaining 0:0");
    });
    ASSERT_NE(timer, nodes.end()) << transcript(nodes);
    Ref<AtspiValue> value(atspi_accessible_get_value_iface(timer->accessible.get()));
    ASSERT_TRUE(value) << "the remaining time has no value";
    EXPECT_LE(atspi_value_get_current_value(value.get(), nullptr), 8);
    const auto restartActions = actionNames(showing(nodes, "Restart")->accessible.get());
    EXPECT_EQ(std::count(restartActions.begin(), restartActions.end(), "Press"), 1);
    EXPECT_EQ(std::count(restartActions.begin(), restartActions.end(), "Previous exercise"), 1);

    // Pause through the reader, then the exercise before this one (Side Plank) through restart.
    ASSERT_TRUE(press(showing(nodes, "Pause")->accessible.get()));
    nodes = waitForShowing({"Play"}, ATSPI_ROLE_PUSH_BUTTON, {"Pause"});
    ASSERT_NE(showing(nodes, "Play"), nullptr) << transcript(nodes);
    ASSERT_TRUE(doAction(showing(nodes, "Restart")->accessible.get(), "Previous exercise")) << transcript(nodes);
    nodes = waitForShowing({"Side Plank", "Restart"}, {}, {"Neck Turns"});
    ASSERT_NE(showing(nodes, "Side Plank"), nullptr) << transcript(nodes);
}


// The builder answered through the reader's press on its tiles and answers; on the phase screen
// the arrows read "Back" and "Next" and the countdown is a timer node.
TEST_F(ScreenReaderWalk, BuilderAnswersAndTheSessionArrowsByPressActions) {
    startHost(R"({"apiKey": "demo-key", "userId": "demo-user", "apiBaseUrl": ")" + _backendUrl +
              R"(", "startingPage": "workout"})");
    ASSERT_NE(frame(), nullptr) << startFailure();
    std::vector<Node> nodes = waitForShowing({"Time", "Equipment", "Body Area", "Focus"});
    ASSERT_NE(showing(nodes, "BUILD SESSION"), nullptr) << transcript(nodes);
    const std::vector<std::pair<std::string, std::string>> answers{
        {"Time", "10 min"}, {"Equipment", "Yoga Mat"}, {"Body Area", "Full Body"}, {"Focus", "Mobility"}};
    for (const auto& [tile, answer] : answers) {
        ASSERT_NE(showing(nodes, tile), nullptr) << tile << transcript(nodes);
        ASSERT_TRUE(press(showing(nodes, tile)->accessible.get())) << tile << transcript(nodes);
        nodes = waitForShowing({answer});
        ASSERT_NE(showing(nodes, answer), nullptr) << answer << transcript(nodes);
        ASSERT_TRUE(press(showing(nodes, answer)->accessible.get())) << answer << transcript(nodes);
        // The tile now says its answer.
        nodes = waitForShowing({tile + ", " + answer});
    }
    ASSERT_TRUE(press(showing(nodes, "BUILD SESSION")->accessible.get())) << transcript(nodes);
    nodes = waitForShowing({"Get Started"});
    ASSERT_TRUE(press(showing(nodes, "Get Started")->accessible.get())) << transcript(nodes);

    nodes = waitForShowing({"Back", "Next"}, ATSPI_ROLE_PUSH_BUTTON);
    const auto timer = std::find_if(nodes.begin(), nodes.end(), [](const Node& node) {
        return node.showing && node.name.starts_with("Time remaining 0:0");
    });
    ASSERT_NE(timer, nodes.end()) << transcript(nodes);
    ASSERT_TRUE(press(showing(nodes, "Next")->accessible.get())) << transcript(nodes);
    nodes = waitForShowing({"GET READY", "NEXT EXERCISE"});
    EXPECT_NE(showing(nodes, "Back"), nullptr) << transcript(nodes);
}

}  // namespace
}  // namespace kinlo::e2e
