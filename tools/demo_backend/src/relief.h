#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "assessments.h"
#include "endpoint_group.h"
#include "prescriptions.h"

namespace kinlo::demo {

// The relief graphs: each POST moves from the client's current node along the first edge whose condition
// holds for the answers collected so far.
class ReliefEndpoints : public EndpointGroup {
public:
    // `fixture` is the content of relief.json; pages must name assessments and exercises that exist.
    ReliefEndpoints(const Json& fixture, const AssessmentsEndpoints& assessments,
                    const PrescriptionsEndpoints& prescriptions);

    void mount(Routes& routes) override;

private:
    struct Condition {
        std::string assessmentId;
        std::set<std::string> values;
    };
    struct Edge {
        std::optional<Condition> when;
        std::optional<std::int64_t> to;  // none: the flow is finished
    };
    struct Node {
        Json page;
        std::vector<Edge> next;
    };
    using Graph = std::map<std::int64_t, Node>;

    void nextPage(const httplib::Request& request, httplib::Response& response) const;

    std::map<std::int64_t, Graph> _graphs;
};

}  // namespace kinlo::demo
