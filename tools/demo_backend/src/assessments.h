#pragma once

#include <cstdint>
#include <map>
#include <mutex>
#include <string>
#include <vector>

#include "endpoint_group.h"

namespace kinlo::demo {

// The assessment catalogue, its grouping, and the answers users submit (kept in memory per user).
class AssessmentsEndpoints : public EndpointGroup {
public:
    // `fixture` is the content of assessments.json; throws FixtureError when it is inconsistent.
    AssessmentsEndpoints(const Json& fixture, const ServerContext& context);

    void mount(Routes& routes) override;
    void reset() override;

    bool hasAssessment(std::int64_t id) const;

private:
    struct Answer {
        std::int64_t assessmentId = 0;
        Json value;
        Json leftValue;
        Json rightValue;
    };

    void getAssessments(const httplib::Request& request, httplib::Response& response) const;
    void getAssessment(const httplib::Request& request, httplib::Response& response) const;
    void getDimensions(const httplib::Request& request, httplib::Response& response) const;
    void getValues(const httplib::Request& request, httplib::Response& response);
    void postValues(const httplib::Request& request, httplib::Response& response);

    // Caller holds _mutex.
    void store(const std::string& userId, const Answer& answer);
    Json valuesOf(const std::string& userId) const;

    const ServerContext& _context;
    Json _assessments;
    Json _dimensions;
    std::map<std::string, std::vector<Answer>> _seeded;

    mutable std::mutex _mutex;
    std::map<std::string, std::vector<Json>> _values;
    std::map<std::string, std::int64_t> _kinloUserIds;
    std::int64_t _nextValueId = 0;
};

}  // namespace kinlo::demo
