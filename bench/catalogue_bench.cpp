// Building the catalogue from the three bodies it is made of (assessments, stored values,
// dimensions) for 1,000 assessments in 50 series and 10 categories, against simdjson parsing the same
// bodies alone (8 categories share the series, 2 list the single assessments).
// BM_CatalogueAgainstParseFloor runs both alternately in one loop and reports the ratio.
#include <benchmark/benchmark.h>
#include <simdjson.h>
#include <time.h>

#include <chrono>
#include <memory>
#include <string>
#include <vector>

#include "assessments_repository/assessments_repository.h"
#include "kinlo_api/api_resource.h"
#include "kinlo_api/body_text.h"
#include "kinlo_api/models/assessments/assessments_dimensions.h"

namespace {

using namespace kinlo;
using Json = nlohmann::ordered_json;
namespace repo = assessments_repository;

constexpr int kAssessments = 1000;
constexpr int kSeries = 50;
constexpr int kCategories = 10;
constexpr int kSeriesCategories = 8;
constexpr int kInSeries = 500;  // 10 per series; the other 500 stand alone

// The bodies as the resources receive them (status and UTF-8 text).
struct Bodies {
    ApiResponse assessments;
    ApiResponse values;
    ApiResponse dimensions;
};

Bodies makeBodies() {
    Json assessments = Json::array();
    const char* types[] = {"Drop-down", "Video-Slider", "Multiple Choice", "Discrete slider"};
    for (int i = 0; i < kAssessments; ++i) {
        const int id = 1000 + i;
        Json values = Json::array();
        for (int v = 1; v <= 4; ++v)
            values.push_back(Json{{"id", id * 10 + v}, {"description", "Reaches level " + std::to_string(v) + " of 4"},
                                  {"assessment_id", id}, {"value", std::to_string(v)},
                                  {"assessment_value_image", "https://media.example.com/levels/" + std::to_string(v) + ".png"}});
        assessments.push_back(Json{
            {"id", id}, {"partner_id", 7}, {"label", "Assessment number " + std::to_string(id)},
            // As in the demo content, the questions of a series have no thumbnail of their own.
            {"assessment_thumbnail",
             i < kInSeries ? Json(nullptr) : Json("https://media.example.com/thumbs/" + std::to_string(id) + ".jpg")},
            {"assessment_video", "https://media.example.com/videos/" + std::to_string(id) + ".mp4"},
            {"assessment_type", types[i % 4]},
            {"assessment_series_id", i < kInSeries ? Json(1 + i % kSeries) : Json(nullptr)},
            {"assessment_category_id", 1 + i % kCategories},
            {"cues", Json::array({"Stand with your feet apart", "Keep your back straight", "Breathe out as you move"})},
            {"description", "This check looks at how far and how comfortably you can move through the range."},
            {"available_assessment_values", values}, {"is_bilateral", i % 5 == 0},
            {"assessment_question", "How far can you go?"}, {"answering_directions", "Pick the closest match."},
            {"sub_assessment_order", i % 3}, {"primary_assessment_id", nullptr}});
    }
    Json stored = Json::array();
    for (int i = 0; i < kAssessments; i += 3)
        stored.push_back(Json{{"id", 90000 + i}, {"user_id", "user-1"}, {"kinlo_user_id", 42}, {"partner_id", 7},
                              {"assessment_id", 1000 + i}, {"value", "2"}, {"left_value", nullptr},
                              {"right_value", nullptr}});
    Json series = Json::array();
    for (int s = 1; s <= kSeries; ++s)
        series.push_back(Json{{"id", s}, {"name", "Series " + std::to_string(s)}, {"order", s},
                              {"description", "A short series of related checks."},
                              {"thumbnail_url", "https://media.example.com/series/" + std::to_string(s) + ".jpg"}});
    // Eight categories share the 50 series; the last two have none and list the single assessments.
    Json categories = Json::array();
    for (int c = 0; c < kCategories; ++c) {
        Json own = Json::array();
        for (int s = 0; s < kSeries && c < kSeriesCategories; ++s) {
            if (s % kSeriesCategories == c) own.push_back(series[s]);
        }
        categories.push_back(Json{{"id", c + 1}, {"name", "Category " + std::to_string(c + 1)}, {"order", c},
                                  {"assessment_series", own}});
    }
    // Through the client's text decoding, as KinloApi hands them to the resources.
    const auto received = [](const Json& body) {
        return ApiResponse{200, decodeBodyText(body.dump(), "application/json; charset=utf-8")};
    };
    return Bodies{received(Json{{"result", assessments}}), received(Json{{"result", stored}}),
                  received(Json{{"result", Json{{"assessment_series", series}, {"assessment_categories", categories}}}})};
}

const Bodies& bodies() {
    static const Bodies made = makeBodies();
    return made;
}

double threadCpuSeconds() {
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) * 1e-9;
}

template <class T, class Decode>
T decodeBody(const std::string& label, const ApiResponse& response, Decode decode) {
    return detail::decodeRecord<T>(label, response, decode);
}

// As the repository's catalogue reads them: assessments of no series as entries only.
std::vector<Assessment> decodeAssessments(json::Element e) {
    return json::decodeArray(json::requireArray(e, "result"), "result", Assessment::catalogueEntryFromJson);
}
std::vector<UserAssessmentValue> decodeValues(json::Element e) {
    return json::decodeArray(json::requireArray(e, "result"), "result", UserAssessmentValue::fromJson);
}

using Catalogue = std::vector<repo::AssessmentCategory>;

// The module's path: each body decoded as the resource does it, then marking and grouping.
Catalogue buildCatalogue(const Bodies& b) {
    auto assessments = decodeBody<std::vector<Assessment>>("GET /assessments", b.assessments, decodeAssessments);
    const auto values = decodeBody<std::vector<UserAssessmentValue>>("GET /api/v1/assessment_values", b.values,
                                                                     decodeValues);
    const auto dimensions = decodeBody<AssessmentsDimensions>("GET /api/v1/assessments_dimensions", b.dimensions,
                                                              AssessmentsDimensions::fromJson);
    return repo::AssessmentsRepository::groupCatalogue(
        repo::AssessmentsRepository::markAnswered(std::move(assessments), values), dimensions.assessmentCategories);
}

struct Floor {
    simdjson::dom::parser parser;
    std::size_t parse(const Bodies& b) {
        std::size_t elements = 0;
        for (const ApiResponse* response : {&b.assessments, &b.values, &b.dimensions}) {
            simdjson::dom::element root;
            if (parser.parse(response->body).get(root)) std::abort();
            elements += root.is_object();
        }
        return elements;
    }
};

void BM_ParseFloor(benchmark::State& state) {
    Floor floor;
    for (auto _ : state) benchmark::DoNotOptimize(floor.parse(bodies()));
}
BENCHMARK(BM_ParseFloor)->Unit(benchmark::kMicrosecond);

void BM_BuildCatalogue(benchmark::State& state) {
    for (auto _ : state) benchmark::DoNotOptimize(buildCatalogue(bodies()).size());
}
BENCHMARK(BM_BuildCatalogue)->Unit(benchmark::kMicrosecond);

// Both alternately, on thread CPU time, so drift on a shared machine affects both alike. "ratio" is
// building and tearing down the catalogue against parsing (a user pays both: every reload replaces
// the catalogue); "build_ratio" leaves the teardown out. The parser is reused and never torn down.
void BM_CatalogueAgainstParseFloor(benchmark::State& state) {
    Floor floor;
    double floorSeconds = 0;
    double buildSeconds = 0;
    double teardownSeconds = 0;
    for (auto _ : state) {
        const double start = threadCpuSeconds();
        benchmark::DoNotOptimize(floor.parse(bodies()));
        const double parsed = threadCpuSeconds();
        auto catalogue = std::make_unique<Catalogue>(buildCatalogue(bodies()));
        benchmark::DoNotOptimize(catalogue->size());
        const double built = threadCpuSeconds();
        catalogue.reset();
        const double end = threadCpuSeconds();
        floorSeconds += parsed - start;
        buildSeconds += built - parsed;
        teardownSeconds += end - built;
    }
    const auto n = static_cast<double>(state.iterations());
    state.counters["floor_us"] = floorSeconds / n * 1e6;
    state.counters["build_us"] = buildSeconds / n * 1e6;
    state.counters["teardown_us"] = teardownSeconds / n * 1e6;
    state.counters["ratio"] = floorSeconds > 0 ? (buildSeconds + teardownSeconds) / floorSeconds : 0;
    state.counters["build_ratio"] = floorSeconds > 0 ? buildSeconds / floorSeconds : 0;
}
BENCHMARK(BM_CatalogueAgainstParseFloor)->Unit(benchmark::kMicrosecond)->MinTime(2.0);

}  // namespace

BENCHMARK_MAIN();
