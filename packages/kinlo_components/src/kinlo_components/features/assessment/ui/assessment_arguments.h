#pragma once

#include <QVariant>

#include <optional>

#include "assessments_repository/models/assessment_info.h"
#include "kinlo_api/models/assessments/assessment.h"
#include "kinlo_components/navigation/ui/navigator.h"

namespace kinlo {

// A record carried by a QML property (a route argument or a page model's output).
template <class T>
std::optional<T> recordArgument(const QVariant& value) {
    if (value.metaType() != QMetaType::fromType<RouteArgument>()) return std::nullopt;
    const RouteArgument argument = value.value<RouteArgument>();
    if (const T* record = argument.value.get<T>()) return *record;
    return std::nullopt;
}

template <class T>
QVariant recordVariant(const T& record) {
    return QVariant::fromValue(RouteArgument{RouteValue(record)});
}

// The name of the input control view of an assessment type.
QString controlViewName(AssessmentType type);

}  // namespace kinlo
