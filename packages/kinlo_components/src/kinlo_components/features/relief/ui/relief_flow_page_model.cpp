#include "kinlo_components/features/relief/ui/relief_flow_page_model.h"

#include "kinlo_components/features/assessment/ui/assessment_page_models.h"

namespace kinlo {

static_assert(static_cast<int>(ReliefFlowView::infographic) == static_cast<int>(ReliefFlowPageModel::View::Infographic));

ReliefFlowController& ReliefFlowPageModel::flow() const {
    return container().read(reliefFlowControllerProvider.notifier(_reliefId));
}

void ReliefFlowPageModel::start() {
    _unit = container().listen(
        reliefFlowControllerProvider(_reliefId),
        [this](const AsyncValue<ReliefResponse>& state) {
            const ReliefFlowDisplay next = reliefFlowDisplay(state);
            if (next == _display && next.view != ReliefFlowView::loading) return;
            _display = next;
            emit displayChanged();
        },
        true);
}

void ReliefFlowPageModel::takeAnswersOf(QObject* assessmentContentModel) {
    auto* content = qobject_cast<AssessmentContentModel*>(assessmentContentModel);
    if (content == nullptr || navigator() == nullptr) return;
    Container* box = &container();
    const std::int64_t reliefId = _reliefId;
    content->setCustomAction([box, reliefId](const nlohmann::ordered_json& values) {
        box->read(reliefFlowControllerProvider.notifier(reliefId)).fetchNextPage(values);
    });
}

void ReliefFlowPageModel::prescriptionFinished() {
    if (navigator() == nullptr) return;
    flow().fetchNextPage();
}

}  // namespace kinlo
