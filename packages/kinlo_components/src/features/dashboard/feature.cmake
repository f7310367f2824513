# The movement health dashboard, and the page shown for a starting page without its id.
list(APPEND KINLO_FEATURE_QML
  src/features/dashboard/presentation/HealthDashboardPage.qml
  src/common_widgets/ErrorEmptyKeysPage.qml)
list(APPEND KINLO_FEATURE_SOURCES
  src/features/dashboard/presentation/health_dashboard_page_model.h
  src/features/dashboard/presentation/health_dashboard_page_model.cpp)
# The generated type registration includes page model headers by file name (deferred: the target
# does not exist yet; the path is read when the call runs, in this package's directory).
cmake_language(DEFER CALL target_include_directories kinlo_components_qml PRIVATE
  ${CMAKE_CURRENT_SOURCE_DIR}/src/features/dashboard/presentation)
