#include "kinlo_components/common_widgets/ui/async_page_model.h"

namespace kinlo {

void AsyncPageModel::setState(State state) {
    if (state == _state) return;
    _state = state;
    emit stateChanged();
}

}  // namespace kinlo
