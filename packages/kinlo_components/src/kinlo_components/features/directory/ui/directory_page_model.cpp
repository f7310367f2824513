#include "kinlo_components/features/directory/ui/directory_page_model.h"

#include "kinlo_components/navigation/routes.h"

namespace kinlo {

void DirectoryPageModel::openAssessments() {
    if (navigator()) navigator()->push(routes::assessments());
}

void DirectoryPageModel::openPrescriptions() {
    if (navigator()) navigator()->push(routes::prescriptions());
}

}  // namespace kinlo
