#include "kinlo_components/features/workout/ui/session_loading_page_model.h"

#include <QPointer>

#include "kinlo_components/features/workout/presentation/workout_buildr/buildr_session_loading_controller.h"
#include "kinlo_components/navigation/routes.h"

namespace kinlo {

void SessionLoadingPageModel::start() {
    follow<Workout>(buildrSessionLoadingControllerProvider.handle(), [this](const Workout&) {
        if (_replaced) return;
        _replaced = true;
        // Not inside the unit's notification: the overview watches the same unit.
        Navigator* nav = navigator();
        container().scheduler().post([nav, alive = QPointer<SessionLoadingPageModel>(this)] {
            if (alive) nav->replace(routes::sessionDetails());
        });
    });
}

void SessionLoadingPageModel::goBack() {
    if (navigator() != nullptr) navigator()->pop();
}

}  // namespace kinlo
