#include <algorithm>
#include <set>
#include <string>
#include <vector>

#include "backend_fixture.h"
#include "host_options.h"
#include "kinlo_components/features/workout/domain/equipment.h"
#include "kinlo_components/features/workout/domain/template_attributes.h"
#include "kinlo_components/features/workout/domain/workout.h"
#include "kinlo_components/features/workout/domain/workout_category.h"
#include "kinlo_components/features/workout/domain/workout_template.h"

namespace kinlo::demo::testing {
namespace {

// The "result" of a 200 envelope read by the module's own decoders.
template <class Decode>
auto decodeResult(const httplib::Result& result, Decode decode) {
    EXPECT_EQ(result->status, 200) << result->body;
    const json::Document document = json::Document::parse(result->body);
    const json::Object envelope = json::requireObject(document.root(), "");
    EXPECT_TRUE(json::requireBool(envelope, "success"));
    return decode(json::requireMember(envelope, "result"));
}

template <class T>
std::vector<T> decodeList(json::Element result) {
    return json::decodeArray(json::requireArray(result, "result"), "result", T::fromJson);
}

class WorkoutContentTest : public BackendTest {
protected:
    std::vector<WorkoutTemplate> templates(const std::string& query = "") {
        return decodeResult(get("/api/v1/workout_templates/list" + query), decodeList<WorkoutTemplate>);
    }
    Workout workoutOf(const WorkoutTemplate& chosen) {
        return decodeResult(
            get("/api/v1/workout_templates/" + std::to_string(chosen.id) + "/generate_workout?user_id=u1"),
            Workout::fromJson);
    }
    // The path of one of this server's URLs.
    std::string pathOf(const std::string& url) {
        const auto media = url.find("/media/");
        return media == std::string::npos ? url : url.substr(media);
    }
};

TEST_F(WorkoutContentTest, EveryAnswerDecodesAndEveryMediaUrlIsServed) {
    const TemplateAttributes attributes =
        decodeResult(get("/api/v1/workout_templates/attributes"), TemplateAttributes::fromJson);
    EXPECT_FALSE(attributes.modality.empty());
    EXPECT_FALSE(attributes.duration.empty());
    EXPECT_FALSE(attributes.areaOfBody.empty());
    const std::vector<Equipment> equipment =
        decodeResult(get("/api/v1/exercises/equipment"), decodeList<Equipment>);
    EXPECT_FALSE(equipment.empty());

    std::set<std::string> urls;
    for (const WorkoutTemplate& summary : templates()) {
        if (!summary.linkToImage.empty()) urls.insert(summary.linkToImage);
        const Workout workout = workoutOf(summary);
        EXPECT_EQ(workout.workoutTemplateBody.workoutName, summary.name);
        EXPECT_TRUE(workout.createdAt.isUtc);
        for (const WorkoutBlock& block : workout.workoutTemplateBody.workoutBlocks) {
            for (const WorkoutExercise& exercise : block.workoutExercises) {
                EXPECT_EQ(exercise.exerciseId, exercise.exerciseData.id) << exercise.exerciseData.name;
                for (const std::string& url :
                     {exercise.exerciseData.exerciseVideoUrl, exercise.exerciseData.exerciseImageUrl,
                      exercise.exerciseData.exerciseAudioCueUrl,
                      exercise.exerciseData.exerciseAudioNameUrl}) {
                    if (!url.empty()) urls.insert(url);
                }
            }
        }
    }
    for (const std::string& url : urls) {
        const auto served = get(pathOf(url));
        EXPECT_EQ(served->status, 200) << url;
    }
}

// Together the templates reach every path of the pre-made list and of a session.
TEST_F(WorkoutContentTest, TheTemplatesReachEveryPathOfTheSessions) {
    const std::vector<WorkoutTemplate> all = templates();
    const std::vector<WorkoutTemplate> recommended = templates("?tags=recommended");
    EXPECT_FALSE(recommended.empty());
    EXPECT_LT(recommended.size(), all.size());
    EXPECT_TRUE(std::any_of(all.begin(), all.end(), [](auto& t) { return t.linkToImage.empty(); }))
        << "a template without picture";

    bool sharedBlockName = false;
    bool twoRepetitions = false;
    bool skippedBlock = false;
    bool shortSession = false;
    for (const WorkoutTemplate& summary : all) {
        const Workout workout = workoutOf(summary);
        std::set<std::string> names;
        bool allShort = true;
        for (const WorkoutBlock& block : workout.workoutTemplateBody.workoutBlocks) {
            if (!names.insert(block.blockName).second) sharedBlockName = true;
            if (block.numberOfRepetitions == 2) twoRepetitions = true;
            if (block.numberOfRepetitions == 0 && !block.workoutExercises.empty()) skippedBlock = true;
            for (const WorkoutExercise& exercise : block.workoutExercises) {
                if (block.numberOfRepetitions > 0 &&
                    (exercise.duration != 8 || exercise.exerciseData.recommendedDuration != 8)) {
                    allShort = false;
                }
            }
        }
        if (allShort) {
            shortSession = true;
            // The short one is recommended, so it is one tap away on the pre-made list.
            EXPECT_TRUE(std::any_of(recommended.begin(), recommended.end(),
                                    [&](auto& t) { return t.id == summary.id; }));
        }
    }
    EXPECT_TRUE(sharedBlockName) << "a workout of two blocks of one name";
    EXPECT_TRUE(twoRepetitions) << "a block played twice";
    EXPECT_TRUE(skippedBlock) << "a block of 0 repetitions";
    EXPECT_TRUE(shortSession) << "a workout whose every move lasts 8 s";
}

// The host's demo configuration names categories that match some templates and not others.
TEST_F(WorkoutContentTest, TheDemoCategoriesMatchSomeTemplatesAndNotOthers) {
    const json::Document configuration =
        json::Document::parse(kinlo::host::demoConfiguration("http://demo.test"));
    const std::vector<WorkoutCategory> categories = json::decodeArrayMember(
        json::requireObject(configuration.root(), ""), "workout_categories", WorkoutCategory::fromJson);
    const std::vector<WorkoutTemplate> all = templates();

    std::set<std::int64_t> listed;
    std::size_t matched = 0;
    std::size_t unmatched = 0;
    bool caseOnlyMiss = false;
    for (const WorkoutCategory& category : categories) {
        std::size_t count = 0;
        for (const WorkoutTemplate& candidate : all) {
            for (const std::string& tag : candidate.tags) {
                const bool exact =
                    std::find(category.tags.begin(), category.tags.end(), tag) != category.tags.end();
                if (exact) {
                    ++count;
                    listed.insert(candidate.id);
                    break;
                }
                for (const std::string& wanted : category.tags) {
                    if (std::equal(tag.begin(), tag.end(), wanted.begin(), wanted.end(),
                                   [](char a, char b) { return std::tolower(a) == std::tolower(b); })) {
                        caseOnlyMiss = true;
                    }
                }
            }
        }
        (count > 0 ? matched : unmatched) += 1;
    }
    EXPECT_GE(matched, 2u);
    EXPECT_GE(unmatched, 1u) << "a category that is dropped";
    EXPECT_TRUE(caseOnlyMiss) << "a tag that differs from a template's only in case";
    EXPECT_LT(listed.size(), all.size()) << "a template in no category";
}

}  // namespace
}  // namespace kinlo::demo::testing
