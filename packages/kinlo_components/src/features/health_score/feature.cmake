# The health score page: the score ring and the body segment flags.
list(APPEND KINLO_FEATURE_QML
  src/features/health_score/presentation/HealthScorePage.qml
  src/features/health_score/presentation/HealthScoreScreenContent.qml
  src/features/health_score/presentation/HealthScoreScreenLoading.qml)
list(APPEND KINLO_FEATURE_SOURCES
  src/features/health_score/presentation/health_score_page_model.h
  src/features/health_score/presentation/health_score_page_model.cpp)
# The generated type registration includes page model headers by file name. The folder is put
# into the deferred call now: a deferred call expands its variables only when it runs.
cmake_language(EVAL CODE
  "cmake_language(DEFER CALL target_include_directories kinlo_components_qml PRIVATE [[${CMAKE_CURRENT_LIST_DIR}/presentation]])")
