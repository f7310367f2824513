#include "kinlo_components/features/prescription/presentation/prescription_providers.h"

#include "kinlo_api/models/assessments/debug_text.h"
#include "kinlo_api/models/assessments/hash_combine.h"
#include "kinlo_components/services/prescriptions_repository_provider.h"

namespace kinlo {

namespace {

std::string exerciseText(const std::optional<PrescribedExercise>& exercise) {
    return exercise ? exercise->toString() : "null";
}

// The list's value, or null while it is loading (any kind of loading) or failed.
const Prescriptions* loadedList(const AsyncValue<Prescriptions>& list) {
    return list.kind() == AsyncValue<Prescriptions>::Kind::data ? &list.value() : nullptr;
}

}  // namespace

const FutureProviderFamily<PrescribedExercise, std::int64_t> getPrescribedExerciseProvider(
    "getPrescribedExerciseProvider", Lifetime::autoDispose, [](Ref ref, std::int64_t id) -> Task<PrescribedExercise> {
        const auto repository = ref.read(prescriptionsRepositoryProvider);
        return repository->getPrescribedExercise(id);
    });

std::string NextPrescription::toString() const {
    return "NextPrescription(nextIndex: " + debug_text::of(nextIndex) +
           ", nextPrescribedExercise: " + exerciseText(nextPrescribedExercise) + ")";
}

std::string PreviousPrescription::toString() const {
    return "PreviousPrescription(previousIndex: " + debug_text::of(previousIndex) +
           ", previousPrescribedExercise: " + exerciseText(previousPrescribedExercise) + ")";
}

NextPrescription nextPrescriptionIn(const Prescriptions& prescriptions, std::optional<std::int64_t> index) {
    if (!index) return {};
    const std::vector<PrescribedExercise> all = flattenPrescriptions(prescriptions);
    const auto length = static_cast<std::int64_t>(all.size());
    if (*index < 0 || *index >= length) return {};
    const std::int64_t next = *index == length - 1 ? 0 : *index + 1;
    return {next, all[static_cast<std::size_t>(next)]};
}

PreviousPrescription previousPrescriptionIn(const Prescriptions& prescriptions, std::optional<std::int64_t> index) {
    if (!index || *index <= 0) return {};
    const std::vector<PrescribedExercise> all = flattenPrescriptions(prescriptions);
    if (*index >= static_cast<std::int64_t>(all.size())) return {};
    const std::int64_t previous = *index - 1;
    return {previous, all[static_cast<std::size_t>(previous)]};
}

const ProviderFamily<NextPrescription, PrescriptionPosition> nextPrescriptionProvider(
    "nextPrescriptionProvider", Lifetime::autoDispose,
    [](const Ref& ref, const PrescriptionPosition& position) -> NextPrescription {
        const AsyncValue<Prescriptions> list = ref.watch(prescriptionsProvider);
        const Prescriptions* loaded = loadedList(list);
        return loaded ? nextPrescriptionIn(*loaded, position.index) : NextPrescription{};
    });

const ProviderFamily<PreviousPrescription, PrescriptionPosition> previousPrescriptionProvider(
    "previousPrescriptionProvider", Lifetime::autoDispose,
    [](const Ref& ref, const PrescriptionPosition& position) -> PreviousPrescription {
        const AsyncValue<Prescriptions> list = ref.watch(prescriptionsProvider);
        const Prescriptions* loaded = loadedList(list);
        return loaded ? previousPrescriptionIn(*loaded, position.index) : PreviousPrescription{};
    });

}  // namespace kinlo

std::size_t std::hash<kinlo::PrescriptionPosition>::operator()(const kinlo::PrescriptionPosition& p) const noexcept {
    using kinlo::hashing::add;
    std::size_t seed = 0;
    add(seed, p.prescribedExerciseId);
    add(seed, p.index);
    return seed;
}
