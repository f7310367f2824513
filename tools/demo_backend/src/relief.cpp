#include "relief.h"

#include "fixtures.h"

namespace kinlo::demo {

namespace {

constexpr std::int64_t kStartNode = 0;

}  // namespace

ReliefEndpoints::ReliefEndpoints(const Json& fixture, const AssessmentsEndpoints& assessments,
                                 const PrescriptionsEndpoints& prescriptions) {
    for (const auto& relief : requireArray(fixture, "reliefs", "relief.json")) {
        const auto reliefId = requireInt(relief, "id", "relief");
        const std::string where = "relief " + std::to_string(reliefId);
        Graph& graph = _graphs[reliefId];
        for (const auto& node : requireArray(relief, "nodes", where)) {
            const auto nodeId = requireInt(node, "id", where + " node");
            const std::string at = where + " node " + std::to_string(nodeId);
            Node parsed{requireMember(node, "page", at), {}};
            if (!parsed.page.is_null()) {
                const auto type = requireString(parsed.page, "type", at);
                const auto pageId = requireInt(parsed.page, "id", at);
                if ((type == "Assessment" && !assessments.hasAssessment(pageId)) ||
                    (type == "Prescription" && !prescriptions.hasExercise(pageId)) ||
                    (type != "Assessment" && type != "Prescription" && type != "Infographic")) {
                    throw FixtureError(at + " shows an unknown page");
                }
            }
            for (const auto& edge : requireArray(node, "next", at)) {
                const Json& to = requireMember(edge, "to", at + " edge");
                if (!to.is_null() && !to.is_number_integer())
                    throw FixtureError(at + " has an edge to a non-integer");
                Edge parsedEdge{std::nullopt,
                                to.is_null() ? std::nullopt : std::optional(to.get<std::int64_t>())};
                if (const auto when = edge.find("when"); when != edge.end()) {
                    Condition condition{requireString(*when, "assessment_id", at + " condition"), {}};
                    for (const auto& value : requireArray(*when, "in", at + " condition")) {
                        if (!value.is_string())
                            throw FixtureError(at + " has a condition on a non-string value");
                        condition.values.insert(value.get<std::string>());
                    }
                    parsedEdge.when = std::move(condition);
                }
                parsed.next.push_back(std::move(parsedEdge));
            }
            if (!graph.emplace(nodeId, std::move(parsed)).second) throw FixtureError(at + " is listed twice");
        }
        if (!graph.contains(kStartNode)) throw FixtureError(where + " has no start node 0");
        for (const auto& [nodeId, node] : graph) {
            for (const auto& edge : node.next) {
                if (edge.to && (*edge.to == kStartNode || !graph.contains(*edge.to))) {
                    throw FixtureError(where + " node " + std::to_string(nodeId) +
                                       " leads to an unknown node");
                }
            }
        }
    }
}

void ReliefEndpoints::mount(Routes& routes) {
    routes.post(R"(/api/v1/relief/(\d+)/next_page)",
                [this](const auto& request, auto& response) { nextPage(request, response); });
}

void ReliefEndpoints::nextPage(const httplib::Request& request, httplib::Response& response) const {
    const auto reliefId = parseId(request.matches[1].str());
    const auto graph = reliefId ? _graphs.find(*reliefId) : _graphs.end();
    if (graph == _graphs.end()) {
        sendResultError(response, 404, "relief " + request.matches[1].str() + " not found");
        return;
    }
    const JsonBody body = readJsonBody(request);
    if (!body.ok()) {
        sendResultError(response, 400, body.error);
        return;
    }
    if (!body.value.is_object()) {
        sendResultError(response, 400, "expected an object of current_node and assessment_values");
        return;
    }
    const Json current = body.value.value("current_node", Json());
    if (!current.is_number_integer()) {
        sendResultError(response, 400, "current_node must be an integer");
        return;
    }
    const Json values = body.value.value("assessment_values", Json());
    if (!values.is_object()) {
        sendResultError(response, 400, "assessment_values must be an object");
        return;
    }
    for (const auto& [key, value] : values.items()) {
        if (!value.is_string()) {
            sendResultError(response, 400, "assessment_values member \"" + key + "\" is not a string");
            return;
        }
    }
    const auto node = graph->second.find(current.get<std::int64_t>());
    if (node == graph->second.end()) {
        sendResultError(response, 400,
                        "relief " + request.matches[1].str() + " has no node " + current.dump());
        return;
    }

    std::optional<std::int64_t> next;
    for (const auto& edge : node->second.next) {
        if (edge.when) {
            const auto answer = values.find(edge.when->assessmentId);
            if (answer == values.end() || !edge.when->values.contains(answer->get<std::string>())) continue;
        }
        next = edge.to;
        break;
    }
    if (!next) {
        sendResult(response, Json{{"node_id", nullptr}, {"page", nullptr}});
        return;
    }
    sendResult(response, Json{{"node_id", *next}, {"page", graph->second.at(*next).page}});
}

}  // namespace kinlo::demo
