#pragma once

#include <exception>

// The repository's failure kinds, one per operation. They carry no text; the client error they
// replace is kept as their nested exception (std::rethrow_if_nested).
namespace kinlo::prescriptions_repository {

class GetPrescribedExerciseFailure : public std::exception {
public:
    const char* what() const noexcept override { return "GetPrescribedExerciseFailure"; }
};

class GetBodySegmentExercisesFailure : public std::exception {
public:
    const char* what() const noexcept override { return "GetBodySegmentExercisesFailure"; }
};

}  // namespace kinlo::prescriptions_repository
