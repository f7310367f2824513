#pragma once

#include <string>

namespace kinlo {

// Where the submission of an assessment or of a series stands.
enum class FormSubmissionStatus { initial, inProgress, success, failure };

// "FormSubmissionStatus.initial", ...
std::string toString(FormSubmissionStatus status);

}  // namespace kinlo
