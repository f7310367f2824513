#include "kinlo_components/features/workout/data/workout_repository.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "kinlo_components/persistence/module_keys_manager.h"
#include "kinlo_components/services/platform_services.h"
#include "kinlo_runtime/manual_scheduler.h"
#include "kinlo_testing/fake_http_transport.h"

namespace kinlo {
namespace {

const char* const kWorkout = R"({"id": 9, "partner_id": 1, "created_at": "2024-03-01T08:30:00Z",
  "updated_at": "2024-03-01T08:30:00Z", "workout_template_body": {"workout_name": "W", "workout_duration": 5,
  "workout_modality": "M", "workout_description": "D", "workout_area_of_body": "A", "workout_blocks": [
  {"block_name": "B", "number_of_repetitions": 1, "exercises": [{"reps": 1, "rest": 0, "sets": 1, "duration": 8,
   "is_amrap": false, "is_timed": true, "exercise_id": 4, "exercise_type": "t", "exercise_data": {"name": "Squat"}}]}]}})";

// One repository call, reduced to a short description of its value ("" for none) or its failure.
using Call = std::function<Task<std::string>(const IWorkoutRepository&)>;

template <class T, class Describe>
Call call(Task<T> (IWorkoutRepository::*operation)() const, Describe describe) {
    return [=](const IWorkoutRepository& r) -> Task<std::string> {
        auto task = (r.*operation)();
        const T value = co_await std::move(task);
        co_return describe(value);
    };
}

std::string namesOf(const std::vector<WorkoutTemplate>& templates) {
    std::string out;
    for (const WorkoutTemplate& t : templates) out += t.name + ";";
    return out;
}

const Call kAttributes = call(&IWorkoutRepository::fetchTemplateAttributes,
                              [](const TemplateAttributes& a) { return std::to_string(a.duration.size()); });
const Call kEquipment = call(&IWorkoutRepository::fetchEquipment, [](const std::vector<Equipment>& list) {
    std::string out;
    for (const Equipment& e : list) out += e.label + ";";
    return out;
});
Call pregenerated(std::optional<std::string> tags) {
    return [=](const IWorkoutRepository& r) -> Task<std::string> {
        auto task = r.getPregeneratedWorkouts(tags);
        const std::vector<WorkoutTemplate> value = co_await std::move(task);
        co_return namesOf(value);
    };
}
Call fromAttributes(QueryParameters query) {
    return [=](const IWorkoutRepository& r) -> Task<std::string> {
        auto task = r.getWorkoutFromAttributes(query);
        const Workout value = co_await std::move(task);
        co_return value.workoutTemplateBody.workoutName;
    };
}
Call workoutOf(std::string userId, std::int64_t templateId) {
    return [=](const IWorkoutRepository& r) -> Task<std::string> {
        auto task = r.getWorkout(userId, templateId);
        const Workout value = co_await std::move(task);
        co_return value.workoutTemplateBody.workoutName;
    };
}

// The repository of the unit, over the real second client and a scripted transport.
class WorkoutRepositoryTest : public ::testing::Test {
protected:
    WorkoutRepositoryTest() {
        container.overrideWithValue(platformServicesProvider, PlatformServices{&http, nullptr, nullptr});
        configure("http://backend.test", "key-1");
    }

    void configure(std::string baseUrl, std::string key) {
        container.read(moduleKeysManagerProvider.notifier())
            .updateModuleKeys({.apiBaseUrl = std::move(baseUrl), .apiKey = std::move(key), .userId = "u 1"});
        scheduler.runPending();
    }

    // The call's description, or "failure: " and the text of its PlainException.
    std::string run(const Call& c) {
        std::optional<Outcome<std::string>> outcome;
        startDetached(c(*container.read(workoutRepositoryProvider)),
                      [&](Outcome<std::string> o) { outcome.emplace(std::move(o)); });
        scheduler.runPending();
        if (!outcome) return "did not complete";
        if (outcome->ok()) return std::get<0>(outcome->value);
        try {
            std::rethrow_exception(outcome->error());
        } catch (const PlainException& e) {
            lastMessage = e.message();
            return std::string("failure: ") + e.what();
        } catch (const std::exception& e) {
            return std::string("not a PlainException: ") + e.what();
        }
    }

    ManualScheduler scheduler;
    FakeHttpTransport http;
    Container container{scheduler};
    std::string lastMessage;
};

struct RequestCase {
    std::string name;
    Call call;
    std::string answer;  // the body of a 200 answer
    std::string url;
    std::string value;
};

void PrintTo(const RequestCase& c, std::ostream* out) {
    *out << c.name;
}

class WorkoutRequests : public WorkoutRepositoryTest, public ::testing::WithParamInterface<RequestCase> {};

TEST_P(WorkoutRequests, SendOneGetWithItsPathAndQueryAndReadTheResult) {
    const RequestCase& c = GetParam();
    http.reply(200, c.answer);
    EXPECT_EQ(run(c.call), c.value);
    ASSERT_EQ(http.requests().size(), 1u);
    const HttpRequest& request = http.lastRequest();
    EXPECT_EQ(request.method, "GET");
    EXPECT_EQ(request.url, c.url);
    EXPECT_EQ(request.headers, (std::vector<HttpHeader>{{"authorization", "Apikey key-1"}}));
}

const std::string kTemplates = R"({"success": true, "result": [
  {"id": 1, "name": "Core", "num_exercises": 3, "modality": "Strength", "duration": 10},
  {"id": 2, "name": "Hips", "num_exercises": 2, "modality": "Mobility", "duration": 5, "link_to_image": null}]})";

const std::vector<RequestCase> kRequestCases = {
    {"Attributes", kAttributes,
     R"({"success": true, "result": {"Modality": ["Strength"], "Duration": [10, 20, 30], "Area_of_body": []}})",
     "http://backend.test/api/v1/workout_templates/attributes", "3"},
    {"EquipmentInArrayOrder", kEquipment,
     R"({"success": true, "result": [{"id": 5, "label": "Mat"}, {"id": 2, "label": "Band"}], "error_message": null})",
     "http://backend.test/api/v1/exercises/equipment", "Mat;Band;"},
    {"TemplatesWithoutTagsSendNoQuery", pregenerated(std::nullopt), kTemplates,
     "http://backend.test/api/v1/workout_templates/list", "Core;Hips;"},
    {"TemplatesWithTags", pregenerated("recommended"), kTemplates,
     "http://backend.test/api/v1/workout_templates/list?tags=recommended", "Core;Hips;"},
    {"TemplatesTagsEncoded", pregenerated("back & neck"), R"({"success": true, "result": []})",
     "http://backend.test/api/v1/workout_templates/list?tags=back+%26+neck", ""},
    {"FromAttributesInMapOrderWithBracketedEquipment",
     fromAttributes({{"duration", "20"},
                     {"area_of_body", "Lower Body"},
                     {"modality", "Strength"},
                     {"user_id", "u 1"},
                     {"available_equipment[12]", "12"},
                     {"available_equipment[3]", "3"}}),
     std::string(R"({"success": true, "result": )") + kWorkout + "}",
     "http://backend.test/api/v1/workout_templates/"
     "generate_workout_from_attributes?duration=20&area_of_body=Lower+"
     "Body&modality=Strength&user_id=u+1&available_equipment%5B12%5D=12&available_equipment%5B3%5D=3",
     "W"},
    {"FromAttributesOnlyUser", fromAttributes({{"user_id", "u1"}}),
     std::string(R"({"success": true, "result": )") + kWorkout + "}",
     "http://backend.test/api/v1/workout_templates/generate_workout_from_attributes?user_id=u1", "W"},
    {"WorkoutOfTemplate", workoutOf("u 1", 12),
     std::string(R"({"success": true, "result": )") + kWorkout + "}",
     "http://backend.test/api/v1/workout_templates/12/generate_workout?user_id=u+1", "W"},
};

INSTANTIATE_TEST_SUITE_P(Operations, WorkoutRequests, ::testing::ValuesIn(kRequestCases),
                         [](const auto& info) { return info.param.name; });

struct EnvelopeCase {
    std::string name;
    Call call;
    int status;  // 0: the transport fails with "connection refused"
    std::string body;
    // The message of the failure; a prefix when it ends in "*".
    std::string message;
};

void PrintTo(const EnvelopeCase& c, std::ostream* out) {
    *out << c.name;
}

class WorkoutEnvelope : public WorkoutRepositoryTest, public ::testing::WithParamInterface<EnvelopeCase> {};

TEST_P(WorkoutEnvelope, EveryFailureIsOnePlainExceptionWithItsText) {
    const EnvelopeCase& c = GetParam();
    if (c.status == 0)
        http.fail("connection refused");
    else
        http.reply(c.status, c.body);
    const std::string outcome = run(c.call);
    ASSERT_EQ(outcome.rfind("failure: Exception: ", 0), 0u) << outcome;
    EXPECT_EQ(outcome, "failure: Exception: " + lastMessage);
    if (c.message.back() == '*') {
        const std::string prefix = c.message.substr(0, c.message.size() - 1);
        EXPECT_EQ(lastMessage.substr(0, prefix.size()), prefix) << lastMessage;
    } else {
        EXPECT_EQ(lastMessage, c.message);
    }
}

const std::vector<EnvelopeCase> kEnvelopeCases = {
    {"RefusalWithServerReason", pregenerated(std::nullopt), 200,
     R"({"success": false, "error_message": "no templates for you"})", "Exception: no templates for you"},
    {"RefusalWithoutReasonGetWorkout", workoutOf("u", 12), 200, R"({"success": false})",
     "Exception: Error getWorkout"},
    {"RefusalNullReasonAttributes", kAttributes, 200, R"({"success": false, "error_message": null})",
     "Exception: Error fetchTemplateAttributes"},
    {"RefusalEquipment", kEquipment, 200, R"({"success": false, "result": []})",
     "Exception: Error fetchEquipment"},
    {"RefusalTemplates", pregenerated("recommended"), 200, R"({"success": false})",
     "Exception: Error getPregeneratedWorkouts"},
    {"RefusalFromAttributes", fromAttributes({{"user_id", "u"}}), 200, R"({"success": false})",
     "Exception: Error getWorkoutFromAttributes"},
    {"SuccessMissing", kEquipment, 200, R"({"result": [{"id": 1, "label": "Mat"}]})", "success*"},
    {"SuccessNotBoolean", workoutOf("u", 1), 200,
     std::string(R"({"success": "true", "result": )") + kWorkout + "}", "success*"},
    {"ResultMissing", kAttributes, 200, R"({"success": true})", "result*"},
    {"ResultArrayWhereObject", workoutOf("u", 1), 200, R"({"success": true, "result": []})", "result*"},
    {"ResultObjectWhereArray", kEquipment, 200, R"({"success": true, "result": {"id": 1, "label": "Mat"}})",
     "result*"},
    {"ResultElementNotObject", kEquipment, 200,
     R"({"success": true, "result": [{"id": 1, "label": "Mat"}, "Band"]})", "result[1]*"},
    {"RecordFieldWrong", pregenerated(std::nullopt), 200,
     R"({"success": true, "result": [{"id": 1, "name": "Core", "num_exercises": "3", "modality": "S", "duration": 1}]})",
     "result[0]: num_exercises*"},
    {"ExerciseIdTrue", workoutOf("u", 1), 200,
     std::string(R"({"success": true, "result": )") +
         std::string(kWorkout).replace(std::string(kWorkout).find("\"exercise_id\": 4"), 16,
                                       "\"exercise_id\": true") +
         "}",
     "workout_template_body: workout_blocks[0]: exercises[0]: exercise_id*"},
    {"DateTimeNotIso", workoutOf("u", 1), 200,
     std::string(R"({"success": true, "result": )") +
         std::string(kWorkout).replace(std::string(kWorkout).find("2024-03-01T08:30:00Z"), 20, "yesterday") +
         "}",
     "created_at: not an ISO-8601*"},
    {"BodyNotJson", kAttributes, 200, "<html>oops</html>", "invalid JSON*"},
    {"TopLevelNotObject", kEquipment, 200, "[]", "response: expected an object*"},
    {"StatusOutside2xx", pregenerated("recommended"), 500, R"({"success": false, "error_message": "down"})",
     "GET http://backend.test/api/v1/workout_templates/list?tags=recommended returned status 500*"},
    {"TransportFailure", kEquipment, 0, "", "connection refused*"},
};

INSTANTIATE_TEST_SUITE_P(Failures, WorkoutEnvelope, ::testing::ValuesIn(kEnvelopeCases),
                         [](const auto& info) { return info.param.name; });

// The unit lives as long as the module and reads the client at each call: after a change of the
// configuration the next call goes to the new backend with the new key.
TEST_F(WorkoutRepositoryTest, EachCallUsesTheConfigurationCurrentThen) {
    const auto repository = container.read(workoutRepositoryProvider);
    http.reply(200, R"({"success": true, "result": []})");
    EXPECT_EQ(run(kEquipment), "");
    configure("http://other.test/base", "key-2");
    EXPECT_EQ(container.read(workoutRepositoryProvider), repository);

    http.reply(200, R"({"success": true, "result": []})");
    EXPECT_EQ(run(kEquipment), "");
    EXPECT_EQ(http.lastRequest().url, "http://other.test/base/api/v1/exercises/equipment");
    EXPECT_EQ(http.lastRequest().headers, (std::vector<HttpHeader>{{"authorization", "Apikey key-2"}}));
}

}  // namespace
}  // namespace kinlo
