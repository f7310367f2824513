#pragma once

#include <QtQml/qqmlextensionplugin.h>
#include <gtest/gtest.h>

#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickView>
#include <QTemporaryDir>
#include <QVariant>

#include <algorithm>
#include <chrono>
#include <functional>
#include <map>
#include <memory>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "kinlo_components/features/assessment/ui/assessment_arguments.h"
#include "kinlo_components/navigation/navigation_stack.h"
#include "kinlo_components/navigation/routes.h"
#include "kinlo_components/navigation/ui/navigator.h"
#include "kinlo_components/persistence/module_keys_manager.h"
#include "kinlo_components/persistence/usage_data_manager.h"
#include "kinlo_qt/qt_cached_image_provider.h"
#include "kinlo_qt/qt_file_cache.h"
#include "kinlo_qt/qt_video_player.h"
#include "kinlo_runtime/platform/http_transport.h"
#include "kinlo_runtime/task.h"
#include "kinlo_view_testing/ui/stack_view.h"
#include "kinlo_view_testing/ui/test_module.h"
#include "kinlo_view_testing/ui/view_harness.h"

// Shared by the view tests of the assessment screens: a backend that answers by path, a sample
// catalogue, and the page stack drawn as the module's root view draws it.
namespace kinlo::testing {

using Json = nlohmann::ordered_json;
using namespace std::chrono_literals;

inline const std::string kBackend = "http://backend.test";

inline std::string mediaUrl(const std::string& file) { return "file://" + std::string(KINLO_DEMO_MEDIA) + "/" + file; }

inline Json value(std::int64_t id, std::int64_t assessmentId, const std::string& description, const std::string& text,
                  const std::string& image = "") {
    return Json{{"id", id}, {"description", description}, {"assessment_id", assessmentId}, {"value", text},
                {"assessment_value_image", image}};
}

inline Json assessment(std::int64_t id, const std::string& label, const std::string& type, Json fields = Json::object()) {
    Json out{{"id", id},
             {"partner_id", 1},
             {"label", label},
             {"assessment_thumbnail", ""},
             {"assessment_video", ""},
             {"assessment_type", type},
             {"cues", Json::array({"Stand tall", "Move slowly", "Stop where it pulls"})},
             {"description", "About " + label},
             {"available_assessment_values",
              Json::array({value(id * 10 + 1, id, "Not at all", "1", mediaUrl("level-1.png")),
                           value(id * 10 + 2, id, "Halfway", "2", mediaUrl("level-2.png")),
                           value(id * 10 + 3, id, "All the way", "3", mediaUrl("level-3.png"))})},
             {"is_bilateral", false},
             {"assessment_question", label + "?"},
             {"answering_directions", "Watch the video, then answer"}};
    for (const auto& [key, v] : fields.items()) out[key] = v;
    return out;
}

// The sample: "movement screens" holds a series of three; "quick checks" (without series) every
// assessment with a picture: a drop-down, a two-sided multiple choice, a discrete slider (answered)
// and a video slider; an unnamed category a series of one.
struct Sample {
    Json assessments = Json::array({
        assessment(1, "Hip Hinge", "Drop-down", {{"assessment_thumbnail", mediaUrl("bridge.jpg")}}),
        assessment(2, "Shoulder Reach", "Multiple Choice",
                   {{"assessment_thumbnail", mediaUrl("reach.jpg")}, {"is_bilateral", true},
                    {"assessment_video", mediaUrl("reach.mp4")},
                    {"assessment_question", "How close do your hands come on the {side}?"}}),
        assessment(3, "Squat Depth", "Discrete slider", {{"assessment_thumbnail", mediaUrl("squat.jpg")}}),
        assessment(4, "Toe Touch", "Video-Slider",
                   {{"assessment_thumbnail", mediaUrl("stretch.jpg")}, {"assessment_video", mediaUrl("stretch.mp4")}}),
        assessment(11, "Knee Bend", "Multiple Choice", {{"assessment_series_id", 10}}),
        assessment(12, "Ankle Reach", "Drop-down", {{"assessment_series_id", 10}}),
        assessment(13, "Hip Turn", "Multiple Choice", {{"assessment_series_id", 10}}),
        assessment(21, "One Leg Stand", "Multiple Choice", {{"assessment_series_id", 20}}),
    });
    Json values = Json::array({Json{{"id", 900}, {"user_id", "user-1"}, {"kinlo_user_id", 9}, {"partner_id", 1},
                                    {"assessment_id", 3}, {"value", "2"}, {"left_value", nullptr},
                                    {"right_value", nullptr}}});
    Json dimensions = Json{
        {"assessment_series", Json::array()},
        {"assessment_categories",
         Json::array({Json{{"id", 1}, {"name", "movement screens"}, {"order", 1},
                           {"assessment_series", Json::array({Json{{"id", 10}, {"name", "Lower Body Screen"},
                                                                   {"order", 3}, {"description", "Three checks"},
                                                                   {"thumbnail_url", mediaUrl("squat.jpg")}}})}},
                      Json{{"id", 2}, {"name", "quick checks"}, {"order", 2}, {"assessment_series", Json::array()}},
                      Json{{"id", 3}, {"name", ""}, {"order", 3},
                           {"assessment_series", Json::array({Json{{"id", 20}, {"name", "Balance Check"},
                                                                   {"order", 1}, {"description", "One question"},
                                                                   {"thumbnail_url", mediaUrl("balance.jpg")}}})}}})}};
};

// Answers the assessment endpoints from `sample` at once, or holds every answer while `holding`.
class AssessmentsBackend final : public HttpTransport {
public:
    Task<HttpResponse> send(HttpRequest request) override {
        requests.push_back(request);
        if (!holding) co_return answer(request);
        Callback<HttpResponse> later([this, request](auto resolve, auto) {
            _held.push_back([this, request, resolve] { resolve(answer(request)); });
        });
        co_return co_await later;
    }

    // Sends every held answer.
    void release() {
        holding = false;
        auto held = std::move(_held);
        _held.clear();
        for (auto& answer : held) answer();
    }
    std::size_t held() const { return _held.size(); }

    HttpResponse answer(const HttpRequest& request) {
        std::string path = request.url.substr(kBackend.size());
        path = path.substr(0, path.find('?'));
        const std::string key = request.method + " " + path;
        if (auto found = overrides.find(key); found != overrides.end()) return respond(found->second.first, found->second.second);
        if (key == "GET /api/v1/assessments") return respond(200, result(sample.assessments));
        if (key == "GET /api/v1/assessments_dimensions") return respond(200, result(sample.dimensions));
        if (key == "GET /api/v1/assessment_values") return respond(200, result(sample.values));
        if (key == "POST /api/v1/assessment_values") {
            submissions.push_back(Json::parse(request.body));
            return respond(submitStatus, "{}");
        }
        if (path.starts_with("/api/v1/assessments/") && request.method == "GET") {
            const std::string id = path.substr(std::string("/api/v1/assessments/").size());
            for (const auto& a : sample.assessments)
                if (std::to_string(a.at("id").get<std::int64_t>()) == id) return respond(200, result(a));
            return respond(404, R"({"result": null, "error_message": "not found"})");
        }
        return respond(404, "{}");
    }

    long count(const std::string& methodAndPath) const {
        return std::count_if(requests.begin(), requests.end(), [&](const HttpRequest& r) {
            std::string path = r.url.substr(kBackend.size());
            return r.method + " " + path.substr(0, path.find('?')) == methodAndPath;
        });
    }

    Sample sample;
    // "METHOD /path" answered with (status, body) instead.
    std::map<std::string, std::pair<int, std::string>> overrides;
    int submitStatus = 200;
    bool holding = false;
    std::vector<HttpRequest> requests;
    std::vector<Json> submissions;

private:
    static std::string result(const Json& body) { return Json{{"result", body}}.dump(); }
    static HttpResponse respond(int status, std::string body) {
        return HttpResponse{status, std::move(body), "application/json", {{"Content-Type", "application/json"}}};
    }
    std::vector<std::function<void()>> _held;
};

// A module on the sample backend with the stack drawn; tests open routes and look at what shows.
class AssessmentScreens : public ::testing::Test {
protected:
    void SetUp() override {
        ViewHarness::ensureApp();
        _module.container()
            .read(moduleKeysManagerProvider.notifier())
            .updateModuleKeys({.apiBaseUrl = kBackend, .apiKey = "k", .userId = "user-1"});
    }
    void TearDown() override { _harness.reset(); }

    // Starts the module's stack at `first` (with `above` pushed over it) and draws it.
    void open(const Route& first, const std::vector<Route>& above = {}) {
        stack().reset(first);
        for (const Route& route : above) stack().push(route);
        _harness = makeHarness();
        ASSERT_TRUE(_harness->loadQml(kStackView)) << _harness->errors().toStdString();
    }

    // Loads one view alone.
    void load(const QString& qml) {
        _harness = makeHarness();
        ASSERT_TRUE(_harness->loadQml(qml)) << _harness->errors().toStdString();
    }
    // Pictures and videos come through the module's file cache, as in the module.
    std::unique_ptr<ViewHarness> makeHarness() {
        auto harness = std::make_unique<ViewHarness>(_module);
        harness->view().engine()->addImageProvider(QLatin1String(CachedImageProvider::kName),
                                                   new CachedImageProvider(_files));
        return harness;
    }

    bool waitText(const QString& text, std::chrono::milliseconds timeout = 3000ms) {
        return ui().waitFor([&] { return ui().findByText(text) != nullptr; }, timeout);
    }
    bool waitTop(const std::string& route, std::chrono::milliseconds timeout = 3000ms) {
        return ui().waitFor([&] { return _module.topRoute() == route; }, timeout);
    }
    // The visible item with that objectName, or null.
    QQuickItem* shown(const QString& name) const {
        for (QQuickItem* item : _harness->findAllByObjectName(name))
            if (item->isVisible() && item->opacity() > 0) return item;
        return nullptr;
    }
    std::vector<std::string> routeNames() {
        std::vector<std::string> names;
        for (const auto& entry : _module.stack().entries()) names.push_back(entry.route.name);
        return names;
    }
    UsageData usage() { return _module.container().read(usageDataManagerProvider.notifier()).state(); }
    void shot(const QString& name) { EXPECT_FALSE(_harness->screenshot("assessments/" + name).isEmpty()); }

    ViewHarness& ui() { return *_harness; }
    NavigationStack& stack() { return _module.stack(); }

    // The cache and players need the application first.
    bool _app = (ViewHarness::ensureApp(), true);
    AssessmentsBackend _backend;
    QTemporaryDir _cacheDir;
    QtFileCache _files{_cacheDir.path()};
    QtVideoControllerFactory _videos;
    TestModule _module{&_backend, &_files, &_videos};
    std::unique_ptr<ViewHarness> _harness;
};

}  // namespace kinlo::testing
