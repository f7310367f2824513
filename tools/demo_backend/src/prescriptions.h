#pragma once

#include <cstdint>

#include "endpoint_group.h"

namespace kinlo::demo {

// Prescribed exercises by id and the user's prescriptions grouped by body segment.
class PrescriptionsEndpoints : public EndpointGroup {
public:
    // `fixture` is the content of prescriptions.json; throws FixtureError when it is inconsistent.
    PrescriptionsEndpoints(const Json& fixture, const ServerContext& context);

    void mount(Routes& routes) override;

    bool hasExercise(std::int64_t id) const;

private:
    const ServerContext& _context;
    Json _exercises;
    Json _bodySegments;
};

}  // namespace kinlo::demo
