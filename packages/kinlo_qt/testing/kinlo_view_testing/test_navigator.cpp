#include "kinlo_view_testing/test_navigator.h"

namespace kinlo::testing {

void TestNavigator::setCanGoBack(bool canGoBack) {
    if (_canGoBack == canGoBack) return;
    _canGoBack = canGoBack;
    emit canGoBackChanged();
}

void TestNavigator::reset() {
    setCanGoBack(false);
    _pops = 0;
    _exits = 0;
}

}  // namespace kinlo::testing
