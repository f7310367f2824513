#pragma once

#include <QtQml/qqmlregistration.h>

#include "kinlo_components/common_widgets/ui/async_page_model.h"

namespace kinlo {

// Provides "building your session": follows the loading step and, once it holds the workout,
// replaces this page by the session overview.
class SessionLoadingPageModel : public kinlo::AsyncPageModel {
    Q_OBJECT
    QML_ELEMENT

public:
    using AsyncPageModel::AsyncPageModel;

    // "GO BACK" after a failure.
    Q_INVOKABLE void goBack();

protected:
    void start() override;

private:
    bool _replaced = false;
};

}  // namespace kinlo
