#pragma once

#include <cstddef>
#include <vector>

#include "kinlo_components/features/health_score/domain/user_body_flag.h"
#include "kinlo_components/features/health_score/presentation/health_score_state.h"
#include "kinlo_runtime/state/container.h"

namespace kinlo {

// Loads the score and the body flags for the configured user, then switches between the short
// and the full list of flags.
class HealthScoreController final : public AsyncNotifier<HealthScoreState> {
public:
    // With this many flags or more, the collapsed list shows only the first kShortListLength.
    static constexpr std::size_t kCollapseFrom = 5;
    static constexpr std::size_t kShortListLength = 3;

    Task<HealthScoreState> build(Ref ref) override;

    // Shows every flag (true) or the short list (false). Throws std::logic_error when the unit
    // holds no value yet; a loading or error state keeps its kind.
    void setList(bool showAll);

    const std::vector<UserBodyFlag>& originalUserBodyFlags() const { return _originalUserBodyFlags; }
    const std::vector<UserBodyFlag>& shortList() const { return _shortList; }

    // The flags shown while the list is collapsed.
    static std::vector<UserBodyFlag> shortListOf(const std::vector<UserBodyFlag>& flags);

private:
    std::vector<UserBodyFlag> _originalUserBodyFlags;
    std::vector<UserBodyFlag> _shortList;
};

extern const NotifierProvider<HealthScoreController> healthScoreControllerProvider;

}  // namespace kinlo
