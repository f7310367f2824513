#pragma once

#include <QtQml/qqmlregistration.h>

#include "kinlo_components/navigation/ui/navigator.h"

namespace kinlo {

// The directory's actions: its two picture cards open the assessments and the prescriptions.
class DirectoryPageModel : public kinlo::PageModel {
    Q_OBJECT
    QML_ELEMENT

public:
    using PageModel::PageModel;

    Q_INVOKABLE void openAssessments();
    Q_INVOKABLE void openPrescriptions();
};

}  // namespace kinlo
