#pragma once

#include "endpoint_group.h"

namespace kinlo::demo {

// The movement health score and the body segment flags.
class HealthScoreEndpoints : public EndpointGroup {
public:
    // `fixture` is the content of health_score.json; throws FixtureError when it is malformed.
    explicit HealthScoreEndpoints(const Json& fixture);

    void mount(Routes& routes) override;

private:
    Json _score;
    Json _flags;
};

}  // namespace kinlo::demo
