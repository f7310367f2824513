#pragma once

#include <cstdint>
#include <memory>
#include <nlohmann/json.hpp>
#include <optional>
#include <stdexcept>
#include <string>

#include "kinlo_api/kinlo_api.h"
#include "kinlo_api/models/relief/relief_response.h"
#include "kinlo_api/resources/relief_resource.h"
#include "kinlo_runtime/state/container.h"

namespace kinlo {

// fetchNextPage on a flow that holds no node (finished, or never reached one): nothing is sent.
class ReliefNodeMissing : public std::logic_error {
public:
    explicit ReliefNodeMissing(std::int64_t reliefId);
};

// One relief flow: the page it is at, and every answer collected since it began. Rebuilt with each
// new backend client, it starts again at node 0 and keeps its answers.
class ReliefFlowController final : public AsyncNotifier<ReliefResponse> {
public:
    explicit ReliefFlowController(std::int64_t reliefId) : _reliefId(reliefId) {}

    Task<ReliefResponse> build(Ref ref) override;

    // Stores `values` (an object: each member's key and value as text, overwriting earlier answers),
    // then asks for the page after the current node with all answers. Loading meanwhile, keeping the
    // current page; an error keeps it too. Throws std::invalid_argument, changing nothing, when
    // `values` is not an object.
    void fetchNextPage(const std::optional<nlohmann::ordered_json>& values = std::nullopt);

    std::int64_t reliefId() const { return _reliefId; }
    const ReliefValues& newValues() const { return _newValues; }

private:
    std::int64_t _reliefId;
    ReliefValues _newValues;
    std::shared_ptr<const KinloApi> _api;
    // Counts requests, so that only the latest one's answer is taken.
    std::uint64_t _request = 0;
};

extern const NotifierProviderFamily<ReliefFlowController, std::int64_t> reliefFlowControllerProvider;

// What the flow page shows for a state of the flow.
enum class ReliefFlowView { loading, error, success, assessment, prescription, infographic };

struct ReliefFlowDisplay {
    ReliefFlowView view = ReliefFlowView::loading;
    // The assessment or prescribed exercise to show; 0 for the other views.
    std::int64_t id = 0;

    friend bool operator==(const ReliefFlowDisplay&, const ReliefFlowDisplay&) = default;
};

// Loading also while the next page is fetched; a null node is the end whatever the page; a node
// without a page cannot be shown and is the error view.
ReliefFlowDisplay reliefFlowDisplay(const AsyncValue<ReliefResponse>& state);

std::string toString(ReliefFlowView view);

}  // namespace kinlo
