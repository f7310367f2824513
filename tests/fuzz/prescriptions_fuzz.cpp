// Feeds arbitrary bytes as the response body of the prescription and relief endpoints. Besides crashes
// it checks that a body either decodes or fails as an invalid response (never anything else), that
// whatever decodes re-encodes to records that decode the same, and that the repository's filter keeps
// exactly the segments with exercises.
#include <cstdint>
#include <cstdlib>
#include <optional>
#include <string>

#include "kinlo_api/resources/prescriptions_resource.h"
#include "kinlo_api/resources/relief_resource.h"
#include "kinlo_testing/fake_http_transport.h"
#include "fuzz_support.h"
#include "prescriptions_repository/prescriptions_repository.h"

namespace {

using namespace kinlo;
using namespace kinlo::fuzz;
using prescriptions_repository::PrescriptionsRepository;

struct Backend {
    FakeHttpTransport http;
    KinloApi api{"key", "http://backend.test", http};
    PrescriptionsResource prescriptions{api};
    ReliefResource relief{api};

    template <class T, class Call>
    std::optional<T> answer(const std::string& body, Call call) {
        http.reply(200, body);
        return runApiCall<T>(call(*this));
    }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    // A fresh fake per input: it records every request it is sent.
    Backend backend;
    const std::string body(reinterpret_cast<const char*>(data), size);

    auto listOf = [](Backend& b) { return b.prescriptions.getBodySegmentExercises("u"); };
    if (auto segments = backend.answer<std::vector<BodySegmentExercise>>(body, listOf)) {
        Json encoded = Json::array();
        std::size_t withExercises = 0;
        for (const auto& segment : *segments) {
            encoded.push_back(segment.toJson());
            if (!segment.prescribedExercises.empty()) ++withExercises;
        }
        auto again = backend.answer<std::vector<BodySegmentExercise>>(resultBody(encoded), listOf);
        require(again && *again == *segments);
        const auto kept = PrescriptionsRepository::withExercises(*segments);
        require(kept.size() == withExercises);
        for (const auto& segment : kept) require(!segment.prescribedExercises.empty());
    }
    auto oneOf = [](Backend& b) { return b.prescriptions.getPrescribedExercise(1); };
    if (auto one = backend.answer<std::optional<PrescribedExercise>>(body, oneOf)) {
        require(one->has_value());
        auto again = backend.answer<std::optional<PrescribedExercise>>(resultBody((*one)->toJson()), oneOf);
        require(again && *again == *one);
        require(std::hash<PrescribedExercise>{}(**again) == std::hash<PrescribedExercise>{}(**one));
    }
    auto pageOf = [](Backend& b) { return b.relief.nextPage(1, 0, {{"12", "3"}}); };
    if (auto response = backend.answer<ReliefResponse>(body, pageOf)) {
        auto again = backend.answer<ReliefResponse>(resultBody(response->toJson()), pageOf);
        require(again && *again == *response);
        require(std::hash<ReliefResponse>{}(*again) == std::hash<ReliefResponse>{}(*response));
    }
    return 0;
}
