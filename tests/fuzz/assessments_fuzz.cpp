// Feeds arbitrary bytes as the response body of every assessment endpoint. Besides crashes it checks
// that a body either decodes or fails as an invalid response (never anything else), that whatever
// decodes re-encodes to records that decode the same, and that grouping keeps every assessment.
#include <cstdint>
#include <cstdlib>
#include <optional>
#include <string>

#include "assessments_repository/assessments_repository.h"
#include "kinlo_api/resources/assessments_resource.h"
#include "kinlo_testing/fake_http_transport.h"
#include "fuzz_support.h"

namespace {

using namespace kinlo;
using namespace kinlo::fuzz;
namespace repo = assessments_repository;

// Members are initialised in declaration order, and each is built from the one before: http goes
// into api and api into resource, so keep this order.
struct Backend {
    FakeHttpTransport http;
    KinloApi api{"key", "http://backend.test", http};
    AssessmentsResource resource{api};

    // T is named by the caller and Call is deduced from the lambda. An empty optional means the
    // body was refused.
    template <class T, class Call>
    std::optional<T> answer(const std::string& body, Call call) {
        // The reply has to be set before the call runs, because the call is what consumes it.
        http.reply(200, body);
        return runApiCall<T>(call(resource));
    }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    // A fresh fake per input: it records every request it is sent.
    Backend backend;
    // Built from pointer and length, since the input has no terminator and may contain zero bytes.
    const std::string body(reinterpret_cast<const char*>(data), size);

    const auto assessments =
        backend.answer<std::vector<Assessment>>(body, [](auto& r) { return r.getAssessments(); });
    // The catalogue's reading refuses what the full one refuses, and keeps what an entry shows.
    const auto entries =
        backend.answer<std::vector<Assessment>>(body, [](auto& r) { return r.getCatalogueAssessments(); });
    // This also lets the block below dereference entries after testing assessments alone.
    require(assessments.has_value() == entries.has_value());
    if (assessments) {
        // Equal sizes are needed before the loop uses one index for both lists.
        require(entries->size() == assessments->size());
        for (std::size_t i = 0; i < entries->size(); ++i) {
            const Assessment& full = (*assessments)[i];
            const Assessment& entry = (*entries)[i];
            require(entry.id == full.id && entry.label == full.label && entry.description == full.description &&
                    entry.assessmentThumbnail == full.assessmentThumbnail &&
                    entry.assessmentSeriesId == full.assessmentSeriesId);
            // An assessment with a series id must match in every field; one without may differ
            // beyond the five compared above.
            require(!full.assessmentSeriesId || entry == full);
        }
        // Decoded values are compared, not text, so spacing or key order in the input cannot fail
        // the round trip.
        auto again = backend.answer<std::vector<Assessment>>(resultBody(encode(*assessments)),
                                                              [](auto& r) { return r.getAssessments(); });
        require(again && *again == *assessments);
        std::size_t listed = 0;
        // With no categories given, the group sizes must still add up: groups of 2 and 1 for three
        // assessments.
        for (const auto& category : repo::AssessmentsRepository::groupCatalogue(*assessments, {}))
            listed += category.assessmentInfos.size();
        require(listed == assessments->size());
    }
    // The outer optional says whether the call succeeded, the inner one is the resource's own
    // result, hence the double dereference below.
    if (auto one = backend.answer<std::optional<Assessment>>(body, [](auto& r) { return r.getAssessment(1); })) {
        require(one->has_value());
        auto again = backend.answer<std::optional<Assessment>>(resultBody((*one)->toJson()),
                                                               [](auto& r) { return r.getAssessment(1); });
        require(again && *again == *one);
        // Equal values must hash equally, or lookups in unordered containers would miss them.
        require(std::hash<Assessment>{}(**again) == std::hash<Assessment>{}(**one));
    }
    if (auto dimensions =
            backend.answer<AssessmentsDimensions>(body, [](auto& r) { return r.getAssessmenstDimensions(); })) {
        auto again = backend.answer<AssessmentsDimensions>(resultBody(dimensions->toJson()),
                                                           [](auto& r) { return r.getAssessmenstDimensions(); });
        require(again && *again == *dimensions);
        const auto categories = repo::AssessmentsRepository::groupCatalogue({}, dimensions->assessmentCategories);
        // No categories still yields one group: 0 gives 1, 4 gives 4.
        require(categories.size() == std::max<std::size_t>(dimensions->assessmentCategories.size(), 1));
    }
    // An empty list counts as decoded too and goes through the round trip.
    if (auto values = backend.answer<std::vector<UserAssessmentValue>>(
            body, [](auto& r) { return r.getUserAssessmentsValues("u"); })) {
        auto again = backend.answer<std::vector<UserAssessmentValue>>(
            resultBody(encode(*values)), [](auto& r) { return r.getUserAssessmentsValues("u"); });
        require(again && *again == *values);
    }
    // Refused bodies also end here, as 0 is what libFuzzer expects from a completed input.
    return 0;
}
