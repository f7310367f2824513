#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>

#include "kinlo_api/models/prescriptions/prescribed_exercise.h"
#include "kinlo_components/features/prescriptions/presentation/prescriptions_provider.h"
#include "kinlo_runtime/state/container.h"

namespace kinlo {

// One prescribed exercise by id; GetPrescribedExerciseFailure also when the backend has none.
extern const FutureProviderFamily<PrescribedExercise, std::int64_t> getPrescribedExerciseProvider;

// The key of the neighbour units: the exercise shown and its index in the flattened list (none
// when the page was not opened from the list). The id takes no part in the answer.
struct PrescriptionPosition {
    std::int64_t prescribedExerciseId = 0;
    std::optional<std::int64_t> index;

    friend bool operator==(const PrescriptionPosition&, const PrescriptionPosition&) = default;
};

// Both members present or both absent.
struct NextPrescription {
    std::optional<std::int64_t> nextIndex;
    std::optional<PrescribedExercise> nextPrescribedExercise;

    std::string toString() const;
    friend bool operator==(const NextPrescription&, const NextPrescription&) = default;
};

struct PreviousPrescription {
    std::optional<std::int64_t> previousIndex;
    std::optional<PrescribedExercise> previousPrescribedExercise;

    std::string toString() const;
    friend bool operator==(const PreviousPrescription&, const PreviousPrescription&) = default;
};

// The exercise after `index`, wrapping from the last to the first. An index outside the list
// (the list changed after the page opened) has none.
NextPrescription nextPrescriptionIn(const Prescriptions& prescriptions, std::optional<std::int64_t> index);
// The exercise before `index`; none before the first (no wrapping backwards) and none for an index
// outside the list.
PreviousPrescription previousPrescriptionIn(const Prescriptions& prescriptions, std::optional<std::int64_t> index);

// None while the list is loading or failed.
extern const ProviderFamily<NextPrescription, PrescriptionPosition> nextPrescriptionProvider;
extern const ProviderFamily<PreviousPrescription, PrescriptionPosition> previousPrescriptionProvider;

}  // namespace kinlo

template <>
struct std::hash<kinlo::PrescriptionPosition> {
    std::size_t operator()(const kinlo::PrescriptionPosition& position) const noexcept;
};
