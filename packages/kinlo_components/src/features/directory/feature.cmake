# The directory: the default first page.
list(APPEND KINLO_FEATURE_QML src/features/directory/presentation/DirectoryPage.qml)
list(APPEND KINLO_FEATURE_SOURCES
  src/features/directory/presentation/directory_page_model.h
  src/features/directory/presentation/directory_page_model.cpp)
