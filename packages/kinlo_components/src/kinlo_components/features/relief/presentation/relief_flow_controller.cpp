#include "kinlo_components/features/relief/presentation/relief_flow_controller.h"

#include <algorithm>
#include <array>
#include <utility>

#include "kinlo_components/services/api_client_providers.h"

namespace kinlo {

namespace {

std::string asText(const nlohmann::ordered_json& value) {
    return value.is_string() ? value.get<std::string>()
                             : value.dump(-1, ' ', false, nlohmann::ordered_json::error_handler_t::replace);
}

// Ends a fetch at its next await once its answer would be dropped anyway.
class FetchStop final : public StopCondition {
public:
    FetchStop(const Ref& ref, const std::uint64_t& current, std::uint64_t mine)
        : _ref(ref), _current(&current), _mine(mine) {}
    // The counter is read only while the build is current, that is while the controller lives.
    bool stopRequested() const override { return !_ref.alive() || *_current != _mine; }

private:
    Ref _ref;
    const std::uint64_t* _current;
    std::uint64_t _mine;
};

}  // namespace

ReliefNodeMissing::ReliefNodeMissing(std::int64_t reliefId)
    : std::logic_error("relief " + std::to_string(reliefId) + " holds no node to continue from") {}

Task<ReliefResponse> ReliefFlowController::build(Ref ref) {
    _api = ref.watch(apiClientProvider);
    ++_request;
    return ReliefResource(*_api).nextPage(_reliefId, 0, _newValues);
}

void ReliefFlowController::fetchNextPage(const std::optional<nlohmann::ordered_json>& values) {
    if (values && !values->is_object()) throw std::invalid_argument("relief values must be a JSON object");
    if (values) {
        for (auto member = values->begin(); member != values->end(); ++member) {
            const std::string& key = member.key();
            std::string text = asText(member.value());
            auto found = std::find_if(_newValues.begin(), _newValues.end(),
                                      [&](const auto& entry) { return entry.first == key; });
            if (found != _newValues.end()) {
                found->second = std::move(text);
            } else {
                _newValues.emplace_back(key, std::move(text));
            }
        }
    }
    const AsyncValue<ReliefResponse> previous = state();
    const ReliefResponse* page = previous.valueOrNull();
    // A plain pair rather than an optional: GCC 12 warns of a maybe-uninitialized optional here.
    const bool hasNode = page && page->nodeId;
    const std::int64_t node = hasNode ? *page->nodeId : 0;
    setState(AsyncValue<ReliefResponse>::loadingFrom(previous, false));
    const std::uint64_t mine = ++_request;
    if (!hasNode) {
        setState(AsyncValue<ReliefResponse>::errorFrom(state(), std::make_exception_ptr(ReliefNodeMissing(_reliefId))));
        return;
    }
    Ref build = ref();
    auto request = ReliefResource(*_api).nextPage(_reliefId, node, _newValues);
    startDetached(
        std::move(request),
        [this, build, mine](Outcome<ReliefResponse> outcome) {
            // A rebuilt or discarded flow, or a later request, has taken over.
            if (!build.alive() || _request != mine) return;
            if (outcome.ok()) {
                setState(AsyncValue<ReliefResponse>::data(std::get<0>(outcome.value)));
            } else {
                setState(AsyncValue<ReliefResponse>::errorFrom(state(), outcome.error()));
            }
        },
        std::make_shared<FetchStop>(build, _request, mine));
}

const NotifierProviderFamily<ReliefFlowController, std::int64_t> reliefFlowControllerProvider(
    "reliefFlowControllerProvider", Lifetime::keepAlive,
    [](const std::int64_t& reliefId) { return std::make_unique<ReliefFlowController>(reliefId); });

ReliefFlowDisplay reliefFlowDisplay(const AsyncValue<ReliefResponse>& state) {
    if (state.isLoading()) return {ReliefFlowView::loading, 0};
    if (state.hasError()) return {ReliefFlowView::error, 0};
    const ReliefResponse& response = state.value();
    if (!response.nodeId) return {ReliefFlowView::success, 0};
    if (!response.page) return {ReliefFlowView::error, 0};
    switch (response.page->type) {
        case PageType::assessment:
            return {ReliefFlowView::assessment, response.page->id};
        case PageType::prescription:
            return {ReliefFlowView::prescription, response.page->id};
        case PageType::infographic:
            return {ReliefFlowView::infographic, 0};
    }
    return {ReliefFlowView::error, 0};
}

std::string toString(ReliefFlowView view) {
    static constexpr std::array<const char*, 6> kNames = {"loading", "error", "success",
                                                          "assessment", "prescription", "infographic"};
    return std::string("ReliefFlowView.") + kNames[static_cast<std::size_t>(view)];
}

}  // namespace kinlo
