// Feeds arbitrary bytes as the response body of the five workout endpoints, as a host's list of
// workout categories, and as a date-time text. Besides crashes it checks that every call either
// decodes or fails with one plain exception whose text begins "Exception: " (never anything else),
// that whatever decodes re-encodes to records that decode the same (with the same hash), and that a
// date-time that reads writes a text that reads back as the same value.
#include <cstdint>
#include <cstdlib>
#include <optional>
#include <string>
#include <vector>

#include "kinlo_components/features/workout/data/workout_repository.h"
#include "kinlo_components/features/workout/domain/workout_category.h"
#include "kinlo_components/persistence/module_keys_manager.h"
#include "kinlo_components/services/platform_services.h"
#include "kinlo_runtime/manual_scheduler.h"
#include "kinlo_testing/fake_http_transport.h"
#include "fuzz_support.h"

namespace {

using namespace kinlo;
using namespace kinlo::fuzz;

std::string successBody(const Json& result) {
    return Json{{"success", true}, {"result", result}}.dump(-1, ' ', false, Json::error_handler_t::replace);
}

template <class T>
std::size_t hashOf(const T& value) {
    return std::hash<T>{}(value);
}
template <class T>
std::size_t hashOf(const std::vector<T>& values) {
    std::size_t seed = values.size();
    for (const T& value : values) seed = seed * 31 + std::hash<T>{}(value);
    return seed;
}

// A fresh container and fake per input: the fake records every request it is sent.
struct Backend {
    Backend() {
        container.overrideWithValue(platformServicesProvider, PlatformServices{&http, nullptr, nullptr});
        container.read(moduleKeysManagerProvider.notifier())
            .updateModuleKeys({.apiBaseUrl = "http://backend.test", .apiKey = "key", .userId = "u"});
        scheduler.runPending();
    }

    template <class T, class Call>
    std::optional<T> answer(const std::string& body, Call call) {
        http.reply(200, body);
        std::optional<Outcome<T>> outcome;
        startDetached(call(*container.read(workoutRepositoryProvider)),
                      [&](Outcome<T> result) { outcome = std::move(result); });
        scheduler.runPending();
        require(outcome.has_value());
        if (outcome->ok()) return std::get<0>(std::move(outcome->value));
        try {
            std::rethrow_exception(outcome->error());
        } catch (const PlainException& error) {
            require(std::string(error.what()).rfind("Exception: ", 0) == 0);
        }
        return std::nullopt;
    }

    // The body decoded by `call`, and, when it decodes, its JSON form decoded again to the same value.
    template <class T, class Call>
    void roundTrip(const std::string& body, Call call) {
        if (auto value = answer<T>(body, call)) {
            auto again = answer<T>(successBody(encode(*value)), call);
            require(again && *again == *value);
            require(hashOf(*again) == hashOf(*value));
        }
    }

    ManualScheduler scheduler;
    FakeHttpTransport http;
    Container container{scheduler};
};

void categories(const std::string& text) {
    std::vector<WorkoutCategory> read;
    try {
        const json::Document document = json::Document::parse(text);
        read = json::decodeArray(json::requireArray(document.root(), ""), "workout_categories",
                                 WorkoutCategory::fromJson);
    } catch (const json::JsonError&) {
        return;
    }
    const json::Document again = json::Document::fromJson(encode(read));
    const auto reread =
        json::decodeArray(json::requireArray(again.root(), ""), "", WorkoutCategory::fromJson);
    require(reread == read);
}

void dateTime(const std::string& text) {
    std::optional<DateTime> value;
    try {
        value = DateTime::parse(text);
    } catch (const json::JsonError&) {
        return;
    }
    const std::string written = value->toIso8601();
    require(DateTime::parse(written) == *value);
    require(written.back() == 'Z' || !value->isUtc);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    Backend backend;
    const std::string body(reinterpret_cast<const char*>(data), size);

    backend.roundTrip<TemplateAttributes>(
        body, [](const IWorkoutRepository& r) { return r.fetchTemplateAttributes(); });
    backend.roundTrip<std::vector<Equipment>>(body,
                                              [](const IWorkoutRepository& r) { return r.fetchEquipment(); });
    backend.roundTrip<std::vector<WorkoutTemplate>>(
        body, [](const IWorkoutRepository& r) { return r.getPregeneratedWorkouts("recommended"); });
    backend.roundTrip<Workout>(body, [](const IWorkoutRepository& r) { return r.getWorkout("u", 12); });
    backend.roundTrip<Workout>(body, [](const IWorkoutRepository& r) {
        return r.getWorkoutFromAttributes({{"user_id", "u"}, {"available_equipment[1]", "1"}});
    });
    categories(body);
    if (size <= 64) dateTime(body);
    return 0;
}
