# The QML module "Kinlo" (shared views, the Theme and Navigator singletons, every feature's pages)
# and the shared widgets' view tests (their harness is packages/kinlo_view_testing). Included from
# this package's CMakeLists.txt when KINLO_WITH_QT is on, after every feature has added its ui/ folder.
#
# Resources:
#   QML types:  qrc:/qt-project.org/imports/Kinlo/<Type>.qml (a default import path of Qt 6.4 and later,
#               so `import Kinlo` needs no extra import path)
#   assets:     qrc:/kinlo/assets/<path> (Theme.asset("assets/icon_close.svg") gives that URL)
# Executables link kinlo_components_qmlplugin and say Q_IMPORT_QML_PLUGIN(KinloPlugin) once.

find_package(Qt6 6.4 REQUIRED COMPONENTS Core Gui Qml Quick QuickControls2 Svg ShaderTools Test)

get_property(ui_sources GLOBAL PROPERTY KINLO_UI_SOURCES)
get_property(ui_qml GLOBAL PROPERTY KINLO_UI_QML)
get_property(ui_dirs GLOBAL PROPERTY KINLO_UI_DIRS)
get_property(feature_libs GLOBAL PROPERTY KINLO_FEATURE_LIBS)
get_property(pages GLOBAL PROPERTY KINLO_PAGES)

# Every view sits next to the module's qmldir, so views see each other and the C++ types unqualified.
foreach(file IN LISTS ui_qml)
  get_filename_component(view ${file} NAME)
  set_source_files_properties(${file} PROPERTIES QT_RESOURCE_ALIAS ${view})
endforeach()

# The pages of this build, from the features' PAGES; the navigator shows the error screen for others.
list(JOIN pages "\", \"" KINLO_BUILT_PAGES)
configure_file(${KINLO_COMPONENTS_SRC}/navigation/ui/built_pages.cpp.in
  ${CMAKE_CURRENT_BINARY_DIR}/built_pages.cpp @ONLY)

file(GLOB_RECURSE asset_files RELATIVE ${CMAKE_CURRENT_SOURCE_DIR} CONFIGURE_DEPENDS
  ${CMAKE_CURRENT_SOURCE_DIR}/assets/*.svg ${CMAKE_CURRENT_SOURCE_DIR}/assets/*.png
  ${CMAKE_CURRENT_SOURCE_DIR}/assets/*.mp3)

qt_add_library(kinlo_components_qml STATIC)
set_target_properties(kinlo_components_qml PROPERTIES AUTOMOC ON)
qt_add_qml_module(kinlo_components_qml
  URI Kinlo
  VERSION 1.0
  RESOURCE_PREFIX /qt-project.org/imports
  # For tools that read the qmldir (qmllint): our C++ types derive from Qt Quick's.
  DEPENDENCIES QtQuick QtMultimedia
  QML_FILES ${ui_qml}
  SOURCES ${ui_sources} ${CMAKE_CURRENT_BINARY_DIR}/built_pages.cpp
  NO_LINT)
qt_add_resources(kinlo_components_qml kinlo_assets
  PREFIX /kinlo
  FILES ${asset_files})
# Shaders are compiled at build time (qsb); nothing compiles or generates a shader at run time.
qt_add_shaders(kinlo_components_qml kinlo_shaders
  PREFIX /kinlo/shaders
  BASE ${KINLO_COMPONENTS_SRC}/common_widgets/ui
  FILES ${KINLO_COMPONENTS_SRC}/common_widgets/ui/shimmer.frag
        ${KINLO_COMPONENTS_SRC}/common_widgets/ui/rounded_corners.frag)
# The generated type registration includes the headers by file name: every ui/ folder is on the
# module's private include path.
target_include_directories(kinlo_components_qml PRIVATE ${ui_dirs})
target_link_libraries(kinlo_components_qml
  PUBLIC kinlo_components_core ${feature_libs} Qt6::Core Qt6::Gui Qt6::Qml Qt6::Quick Qt6::Multimedia kinlo_qt
  # Qt Quick's accessible item node, which the nodes of our own C++ items extend.
  PRIVATE Qt6::QuickPrivate)
kinlo_warnings(kinlo_components_qml)

kinlo_test(kinlo_widgets_view_tests
  SOURCES
    ${KINLO_COMPONENTS_SRC}/common_widgets/tests/widgets_view_test.cpp
    ${KINLO_COMPONENTS_SRC}/common_widgets/tests/kinlo_images_test.cpp
    ${KINLO_COMPONENTS_SRC}/common_widgets/tests/accessibility_view_test.cpp
  DEPS kinlo_view_testing kinlo_components_qmlplugin
  LABELS view)

# The video views play the demo backend's sample videos.
if(KINLO_WITH_TOOLS)
  kinlo_test(kinlo_video_views_tests
    SOURCES ${KINLO_COMPONENTS_SRC}/common_widgets/tests/video_player_view_test.cpp
    DEPS kinlo_view_testing kinlo_components_qmlplugin kinlo_qt
    LABELS view)
  if(TARGET kinlo_video_views_tests)
    target_compile_definitions(kinlo_video_views_tests PRIVATE
      KINLO_DEMO_MEDIA_DIR="${CMAKE_BINARY_DIR}/tools/demo_backend/media")
    add_dependencies(kinlo_video_views_tests kinlo_demo_media)
  endif()
endif()
if(TARGET kinlo_widgets_view_tests)
  set_target_properties(kinlo_widgets_view_tests PROPERTIES AUTOMOC ON)
  target_compile_definitions(kinlo_widgets_view_tests PRIVATE KINLO_TEST_FONT_DIR="${PROJECT_SOURCE_DIR}/build/fonts")
endif()
