# The movement health dashboard, and the page shown for a starting page without its id.
list(APPEND KINLO_FEATURE_QML
  src/features/dashboard/presentation/HealthDashboardPage.qml
  src/common_widgets/ErrorEmptyKeysPage.qml)
list(APPEND KINLO_FEATURE_SOURCES
  src/features/dashboard/presentation/health_dashboard_page_model.h
  src/features/dashboard/presentation/health_dashboard_page_model.cpp)
