#pragma once

#include <QString>

#include "assessments_repository/models/assessment_info.h"
#include "kinlo_api/models/assessments/assessment.h"
#include "kinlo_components/navigation/ui/navigator.h"

namespace kinlo {

// The name of the input control view of an assessment type.
QString controlViewName(AssessmentType type);

}  // namespace kinlo
