#include "kinlo_components/features/health_score/presentation/health_score_screen_controller.h"

#include <sstream>
#include <stdexcept>
#include <string>
#include <utility>

#include "kinlo_components/features/health_score/data/health_score_repository.h"
#include "kinlo_components/persistence/module_keys_manager.h"

namespace kinlo {

std::string HealthScoreState::toString() const {
    std::ostringstream out;
    out << "HealthScoreState(score: " << score << ", userBodyFlags: [";
    for (std::size_t i = 0; i < userBodyFlags.size(); ++i)
        out << (i ? ", " : "") << userBodyFlags[i].toString();
    out << "], totalBodyFlags: " << totalBodyFlags << ")";
    return out.str();
}

std::vector<UserBodyFlag> HealthScoreController::shortListOf(const std::vector<UserBodyFlag>& flags) {
    if (flags.size() < kCollapseFrom) return flags;
    return {flags.begin(), flags.begin() + kShortListLength};
}

Task<HealthScoreState> HealthScoreController::build(Ref ref) {
    // Watched before the first suspension: a new user id rebuilds from new calls.
    const std::string userId = ref.watch(moduleKeys(), [](const ModuleKeys& keys) { return keys.userId; });
    const std::shared_ptr<const IHealthScoreRepository> repository = ref.read(healthScoreRepositoryProvider);

    auto scoreRequest = repository->getUserHealthScore(userId);
    // A build that outlived its unit (closed page, newer build) ends at its next await and never
    // touches the holder.
    const std::int64_t score = co_await std::move(scoreRequest);
    auto flagsRequest = repository->getUserBodyFlags(userId);
    std::vector<UserBodyFlag> flags = co_await std::move(flagsRequest);

    // Both lists are replaced together, once the new state is known, so they always match it.
    _shortList = shortListOf(flags);
    _originalUserBodyFlags = std::move(flags);
    co_return HealthScoreState{
        .score = score,
        .userBodyFlags = _shortList,
        .totalBodyFlags = static_cast<std::int64_t>(_originalUserBodyFlags.size()),
    };
}

void HealthScoreController::setList(bool showAll) {
    const AsyncValue<HealthScoreState>& current = state();
    if (!current.hasValue()) {
        throw std::logic_error(
            "HealthScoreController::setList needs a loaded health score; it was called before");
    }
    HealthScoreState next = current.value();
    next.userBodyFlags = showAll ? _originalUserBodyFlags : _shortList;
    auto shown = AsyncValue<HealthScoreState>::data(std::move(next));
    switch (current.kind()) {
        case AsyncValue<HealthScoreState>::Kind::data:
            setState(std::move(shown));
            break;
        case AsyncValue<HealthScoreState>::Kind::loading:
            setState(AsyncValue<HealthScoreState>::loadingFrom(shown, current.isRefreshing()));
            break;
        case AsyncValue<HealthScoreState>::Kind::error:
            setState(AsyncValue<HealthScoreState>::errorFrom(shown, current.errorPtr()));
            break;
    }
}

const NotifierProvider<HealthScoreController> healthScoreControllerProvider("healthScoreControllerProvider",
                                                                            Lifetime::autoDispose);

}  // namespace kinlo
