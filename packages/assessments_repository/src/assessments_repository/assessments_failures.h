#pragma once

#include <exception>

// The repository's failure kinds, one per operation. They carry no text; the failure they replace is
// kept as their nested exception (std::rethrow_if_nested).
namespace kinlo::assessments_repository {

class GetAssessmentsFailure : public std::exception {
public:
    const char* what() const noexcept override { return "GetAssessmentsFailure"; }
};

class GetAssessmentFailure : public std::exception {
public:
    const char* what() const noexcept override { return "GetAssessmentFailure"; }
};

class GetAssessmentCategoriesFailure : public std::exception {
public:
    const char* what() const noexcept override { return "GetAssessmentCategoriesFailure"; }
};

class SubmitAssessmentValue : public std::exception {
public:
    const char* what() const noexcept override { return "SubmitAssessmentValue"; }
};

}  // namespace kinlo::assessments_repository
