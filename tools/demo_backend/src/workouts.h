#pragma once

#include <atomic>
#include <cstdint>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "endpoint_group.h"

namespace kinlo::demo {

// Session builder attributes, equipment, pre-made templates and the workouts generated from them.
class WorkoutsEndpoints : public EndpointGroup {
public:
    // `fixture` is the content of workouts.json; throws FixtureError when it is inconsistent.
    WorkoutsEndpoints(const Json& fixture, const ServerContext& context);

    void mount(Routes& routes) override;
    void reset() override;

private:
    struct Template {
        std::int64_t id = 0;
        Json summary;  // the wire form of the templates list
        Json body;     // the wire form of a generated workout's "workout_template_body"
        std::set<std::int64_t> equipment;
    };

    void generateFromAttributes(const httplib::Request& request, httplib::Response& response);
    void generateFromTemplate(const httplib::Request& request, httplib::Response& response);
    Json workoutOf(const Template& chosen, std::optional<std::int64_t> duration);

    const ServerContext& _context;
    Json _attributes;
    Json _equipment;
    std::map<std::int64_t, Json> _exercises;
    std::vector<Template> _templates;
    std::atomic<std::int64_t> _nextWorkoutId;
};

}  // namespace kinlo::demo
