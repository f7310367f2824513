#include "kinlo_components/features/assessments/domain/form_submission_status.h"

namespace kinlo {

std::string toString(FormSubmissionStatus status) {
    switch (status) {
        case FormSubmissionStatus::initial:
            return "FormSubmissionStatus.initial";
        case FormSubmissionStatus::inProgress:
            return "FormSubmissionStatus.inProgress";
        case FormSubmissionStatus::success:
            return "FormSubmissionStatus.success";
        case FormSubmissionStatus::failure:
            return "FormSubmissionStatus.failure";
    }
    return "FormSubmissionStatus.unknown";
}

}  // namespace kinlo
