# The health score page: the score ring and the body segment flags.
list(APPEND KINLO_FEATURE_QML
  src/features/health_score/presentation/HealthScorePage.qml
  src/features/health_score/presentation/HealthScoreScreenContent.qml
  src/features/health_score/presentation/HealthScoreScreenLoading.qml)
list(APPEND KINLO_FEATURE_SOURCES
  src/features/health_score/presentation/health_score_page_model.h
  src/features/health_score/presentation/health_score_page_model.cpp)
