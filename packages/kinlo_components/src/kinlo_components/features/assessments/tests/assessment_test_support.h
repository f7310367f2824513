#pragma once

#include <chrono>
#include <cstdint>
#include <fstream>
#include <nlohmann/json.hpp>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

#include "kinlo_components/persistence/module_keys_manager.h"
#include "kinlo_components/persistence/usage_data_manager.h"
#include "kinlo_components/services/platform_services.h"
#include "kinlo_runtime/manual_scheduler.h"
#include "kinlo_runtime/state/container.h"
#include "kinlo_testing/fake_http_transport.h"

// Shared by the tests of the assessment features: a container over a scripted backend, and wire
// assessments written with only the fields a test cares about.
namespace kinlo::testing {

using Json = nlohmann::ordered_json;
using namespace std::chrono_literals;

inline constexpr auto kLatency = 10ms;
inline const std::string kBase = "http://backend.test";

// A complete wire assessment: `fields` over the required ones.
inline Json wireAssessment(const Json& fields) {
    const std::int64_t id = fields.at("id").get<std::int64_t>();
    Json out = Json::object();
    out["id"] = id;
    out["partner_id"] = 1;
    out["label"] = "Assessment " + std::to_string(id);
    out["assessment_type"] = "Drop-down";
    out["cues"] = Json::array();
    out["description"] = "About " + std::to_string(id);
    out["available_assessment_values"] = Json::array();
    out["is_bilateral"] = false;
    for (const auto& [key, value] : fields.items()) out[key] = value;
    return out;
}

inline Json wireValue(std::int64_t assessmentId, const std::string& userId = "u1") {
    return Json{{"id", 5000 + assessmentId}, {"user_id", userId}, {"kinlo_user_id", 9}, {"partner_id", 1},
                {"assessment_id", assessmentId}, {"value", "1"}, {"left_value", nullptr}, {"right_value", nullptr}};
}

inline std::string resultBody(const Json& result) { return Json{{"result", result}}.dump(); }

inline Json readJsonFile(const std::string& path) {
    std::ifstream in(path);
    if (!in) throw std::runtime_error("cannot read " + path);
    std::stringstream text;
    text << in.rdbuf();
    return Json::parse(text.str());
}

// The container as the module sets it up, over a fake transport answering `kLatency` later.
class AssessmentsHarness {
public:
    AssessmentsHarness() {
        container.overrideWithValue(platformServicesProvider, PlatformServices{&http, nullptr, nullptr});
        configure("u1", "key-1");
    }

    void configure(std::string userId, std::string apiKey) {
        container.read(moduleKeysManagerProvider.notifier())
            .updateModuleKeys({.apiBaseUrl = kBase, .apiKey = std::move(apiKey), .userId = std::move(userId)});
    }

    // The four answers of one catalogue load.
    void replyCatalogue(const Json& assessments, const Json& values, const Json& dimensions) {
        http.reply(200, resultBody(assessments));
        http.reply(200, resultBody(values));
        http.reply(200, resultBody(dimensions));
        http.reply(200, resultBody(values));
    }

    // Lets every scripted answer arrive.
    void settle() {
        for (int i = 0; i < 16; ++i) scheduler.advance(kLatency);
    }

    std::vector<std::string> requestLines() const {
        std::vector<std::string> lines;
        for (const auto& request : http.requests()) lines.push_back(request.method + " " + request.url.substr(kBase.size()));
        return lines;
    }

    UsageData usage() { return container.read(usageDataManagerProvider.notifier()).state(); }

    ManualScheduler scheduler;
    FakeHttpTransport http{scheduler, kLatency};
    Container container{scheduler};
};

}  // namespace kinlo::testing
