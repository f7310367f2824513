/*
 * Turns the assessment endpoints into marked assessments and a grouped catalogue. The public
 * operations return coroutines that own their copy of the client pointer and their arguments, and
 * replacingApiErrors swaps an API error for the failure kind of the step that met it. Catalogue
 * data runs from the requests through markAnswered, which sets the answer marks, into
 * groupCatalogue, which arranges the assessments under categories and series. Requests are awaited
 * one after another, so a failed one stops those behind it.
 */
#include "assessments_repository/assessments_repository.h"

#include <exception>
#include <type_traits>
#include <unordered_map>
#include <unordered_set>
#include <utility>

#include "kinlo_api/api_client_error.h"
#include "kinlo_api/resources/assessments_resource.h"

namespace kinlo::assessments_repository {

namespace {

using Api = std::shared_ptr<const KinloApi>;

// Runs `call`; an ApiClientError becomes `Failure`, with the original kept as its nested exception.
template <class Failure, class T>
Task<T> replacingApiErrors(Task<T> call) {
    // The await has to stand inside the try: an error raised in the wrapped coroutine surfaces
    // where its task is awaited, not where the task was created.
    try {
        if constexpr (std::is_void_v<T>) {
            co_await std::move(call);
        } else {
            co_return co_await std::move(call);
        }
    } catch (const ApiClientError&) {
        // std::throw_with_nested captures the exception being handled, so it must run inside this
        // handler to keep the original error.
        std::throw_with_nested(Failure{});
    }
}

// Step A; `forCatalogue` decodes the assessments of no series as catalogue entries only.
Task<std::vector<Assessment>> fetchMarked(Api api, std::string userId, bool forCatalogue) {
    // The resource is built from a reference to the client; the `api` parameter lives in the
    // coroutine frame and keeps the client alive across both awaits.
    const AssessmentsResource resource(*api);
    auto assessmentsRequest = forCatalogue ? resource.getCatalogueAssessments() : resource.getAssessments();
    std::vector<Assessment> assessments = co_await std::move(assessmentsRequest);
    auto valuesRequest = resource.getUserAssessmentsValues(std::move(userId));
    const std::vector<UserAssessmentValue> values = co_await std::move(valuesRequest);
    co_return AssessmentsRepository::markAnswered(std::move(assessments), values);
}

Task<Assessment> fetchOne(Api api, std::int64_t id) {
    const AssessmentsResource resource(*api);
    auto request = resource.getAssessment(id);
    std::optional<Assessment> assessment = co_await std::move(request);
    // Thrown directly, so this failure has no nested exception; replacingApiErrors lets it pass
    // because it is not an ApiClientError.
    if (!assessment) throw GetAssessmentFailure{};
    co_return std::move(*assessment);
}

Task<std::vector<kinlo::AssessmentCategory>> fetchCategories(Api api) {
    const AssessmentsResource resource(*api);
    auto request = resource.getAssessmenstDimensions();
    AssessmentsDimensions dimensions = co_await std::move(request);
    co_return std::move(dimensions.assessmentCategories);
}

Task<std::vector<UserAssessmentValue>> fetchValues(Api api, std::string userId) {
    const AssessmentsResource resource(*api);
    auto request = resource.getUserAssessmentsValues(std::move(userId));
    co_return co_await std::move(request);
}

Task<std::vector<AssessmentCategory>> fetchCatalogue(Api api, std::string userId) {
    // A failure of the first two requests arrives as GetAssessmentsFailure and passes through.
    auto markedRequest = replacingApiErrors<GetAssessmentsFailure>(fetchMarked(api, userId, true));
    std::vector<Assessment> assessments = co_await std::move(markedRequest);
    auto categoriesRequest = replacingApiErrors<GetAssessmentCategoriesFailure>(fetchCategories(api));
    const std::vector<kinlo::AssessmentCategory> categories = co_await std::move(categoriesRequest);
    // The values are fetched anew, and the marks made from them replace those set by fetchMarked.
    // An API error here becomes GetAssessmentCategoriesFailure, while the same request inside
    // fetchMarked ends as GetAssessmentsFailure.
    auto valuesRequest = replacingApiErrors<GetAssessmentCategoriesFailure>(fetchValues(api, std::move(userId)));
    const std::vector<UserAssessmentValue> values = co_await std::move(valuesRequest);
    co_return AssessmentsRepository::groupCatalogue(
        AssessmentsRepository::markAnswered(std::move(assessments), values), categories);
}

Task<void> sendValues(Api api, std::string userId, nlohmann::ordered_json values) {
    const AssessmentsResource resource(*api);
    auto request = resource.submitAssessmentValue(values, userId);
    co_await std::move(request);
}

}  // namespace

Task<std::vector<Assessment>> AssessmentsRepository::getAssessments(std::string userId) const {
    return replacingApiErrors<GetAssessmentsFailure>(fetchMarked(_apiClient, std::move(userId), false));
}

Task<Assessment> AssessmentsRepository::getAssessment(std::int64_t id) const {
    return replacingApiErrors<GetAssessmentFailure>(fetchOne(_apiClient, id));
}

Task<std::vector<AssessmentCategory>> AssessmentsRepository::getAssessmentCategories(std::string userId) const {
    // Not wrapped as a whole, because fetchCatalogue chooses the failure kind step by step.
    return fetchCatalogue(_apiClient, std::move(userId));
}

Task<void> AssessmentsRepository::submitAssessmentValue(std::string userId, nlohmann::ordered_json values) const {
    return replacingApiErrors<SubmitAssessmentValue>(sendValues(_apiClient, std::move(userId), std::move(values)));
}

// Collects the answered ids in a set, so repeated values count once and ids without an assessment
// are ignored. The mark is assigned either way, which clears an earlier true. Assessments 1, 2, 3
// with values for 2, 2, 9 leave only 2 marked.
std::vector<Assessment> AssessmentsRepository::markAnswered(std::vector<Assessment> assessments,
                                                            const std::vector<UserAssessmentValue>& values) {
    std::unordered_set<std::int64_t> answered;
    answered.reserve(values.size());
    for (const UserAssessmentValue& value : values) answered.insert(value.assessmentId);
    for (Assessment& assessment : assessments) assessment.hasUserData = answered.contains(assessment.id);
    return assessments;
}

// Counts first, then builds the lists, then hands them out. Take assessments 1 (series 7,
// thumbnail), 2 (series 7, no thumbnail) and 3 (no series, thumbnail), with category A listing
// series 7 and category B listing none: A gets one series entry holding 1 and 2, B gets single
// entries for 1 and 3.
std::vector<AssessmentCategory> AssessmentsRepository::groupCatalogue(
    std::vector<Assessment> assessments, const std::vector<kinlo::AssessmentCategory>& categories) {
    // Without categories the thumbnail is not required, and assessments of a series are listed
    // singly too.
    if (categories.empty()) {
        AssessmentCategory everything{.id = 0, .name = "", .order = 0, .assessmentInfos = {}};
        everything.assessmentInfos.reserve(assessments.size());
        for (const Assessment& assessment : assessments)
            everything.assessmentInfos.push_back(AssessmentInfo::ofAssessment(assessment));
        return {std::move(everything)};
    }

    // Every series-less category lists the same entries: every assessment with a thumbnail, also
    // those of series. Built once, before the assessments move into their series.
    std::size_t seriesless = 0;
    struct Listed {
        std::size_t uses = 0;  // listings still to come
        std::size_t size = 0;
        std::vector<Assessment> members;
    };
    // `seriesOf` below keeps pointers to these elements, so none may be erased while it is in use.
    // An unordered_map leaves its elements in place even when it rehashes.
    std::unordered_map<std::int64_t, Listed> listed;
    for (const kinlo::AssessmentCategory& category : categories) {
        if (category.assessmentSeries.empty()) ++seriesless;
        for (const AssessmentSerie& serie : category.assessmentSeries) ++listed[serie.id].uses;
    }
    // Each assessment's listed series, looked up once; counted first so that no list grows by steps.
    std::vector<Listed*> seriesOf(assessments.size(), nullptr);
    std::size_t withThumbnail = 0;
    for (std::size_t i = 0; i < assessments.size(); ++i) {
        const Assessment& assessment = assessments[i];
        if (!assessment.assessmentThumbnail.empty()) ++withThumbnail;
        if (!assessment.assessmentSeriesId) continue;
        if (auto found = listed.find(*assessment.assessmentSeriesId); found != listed.end()) {
            seriesOf[i] = &found->second;
            ++found->second.size;
        }
    }
    std::vector<AssessmentInfo> singles;
    if (seriesless > 0) {
        singles.reserve(withThumbnail);
        for (std::size_t i = 0; i < assessments.size(); ++i) {
            Assessment& assessment = assessments[i];
            if (assessment.assessmentThumbnail.empty()) continue;
            // An assessment that no listed series takes is not needed after this: its texts move.
            singles.push_back(seriesOf[i] ? AssessmentInfo::ofAssessment(assessment)
                                          : AssessmentInfo::ofAssessment(std::move(assessment)));
        }
    }
    // Each listed series' assessments, in list order; the last listing of a series takes them over.
    for (auto& [id, series] : listed) series.members.reserve(series.size);
    // Must follow the building of `singles`, which still reads these assessments. Those moved from
    // there have a null `seriesOf` and are skipped here, so nothing is moved twice.
    for (std::size_t i = 0; i < assessments.size(); ++i) {
        if (seriesOf[i]) seriesOf[i]->members.push_back(std::move(assessments[i]));
    }

    std::vector<AssessmentCategory> out;
    out.reserve(categories.size());
    for (const kinlo::AssessmentCategory& category : categories) {
        AssessmentCategory group{.id = category.id, .name = category.name, .order = category.order,
                                 .assessmentInfos = {}};
        if (category.assessmentSeries.empty()) {
            // Moved only by the last category without series, after every copy.
            // NOLINTNEXTLINE(bugprone-use-after-move)
            group.assessmentInfos = --seriesless == 0 ? std::move(singles) : singles;
        } else {
            group.assessmentInfos.reserve(category.assessmentSeries.size());
            for (const AssessmentSerie& serie : category.assessmentSeries) {
                // Finds an existing element, as the first loop entered every listed series; one
                // without assessments yields an entry with an empty list.
                Listed& series = listed[serie.id];
                // With a series listed twice, `uses` goes from 2 to 1 and the members are copied,
                // then from 1 to 0 and they are moved.
                std::vector<Assessment> own = --series.uses == 0 ? std::move(series.members) : series.members;
                group.assessmentInfos.push_back(AssessmentInfo::ofSerie(serie, std::move(own)));
            }
        }
        out.push_back(std::move(group));
    }
    return out;
}

}  // namespace kinlo::assessments_repository
