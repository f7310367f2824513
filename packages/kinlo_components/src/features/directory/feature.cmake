# The directory: the default first page.
list(APPEND KINLO_FEATURE_QML src/features/directory/presentation/DirectoryPage.qml)
list(APPEND KINLO_FEATURE_SOURCES
  src/features/directory/presentation/directory_page_model.h
  src/features/directory/presentation/directory_page_model.cpp)
# The generated type registration includes page model headers by file name (deferred: the target
# does not exist yet; the path is read when the call runs, in this package's directory).
cmake_language(DEFER CALL target_include_directories kinlo_components_qml PRIVATE
  ${CMAKE_CURRENT_SOURCE_DIR}/src/features/directory/presentation)
