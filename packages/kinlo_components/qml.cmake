# The QML module "Kinlo" (shared views, the Theme singleton) and the view-test harness.
# Included from this package's CMakeLists.txt when KINLO_WITH_QT is on.
#
# Resources:
#   QML types:  qrc:/qt-project.org/imports/Kinlo/<Type>.qml (a default import path of Qt 6.4 and later,
#               so `import Kinlo` needs no extra import path)
#   assets:     qrc:/kinlo/assets/<file> (Theme.asset("assets/icon_close.svg") gives that URL)
# Executables link kinlo_components_qmlplugin and say Q_IMPORT_QML_PLUGIN(KinloPlugin) once.

find_package(Qt6 6.4 REQUIRED COMPONENTS Core Gui Qml Quick QuickControls2 Svg Test)

set(KINLO_COMMON_WIDGETS_QML
  AlertDialogView AppBarSpacing CachedImage CircleCheckboxListTile CloseSdkButton CustomBackButton
  CustomCloseButton CustomRectableButton CustomSlider EmptyImage EmptyVideo ErrorScreen ExpandedTile
  ExpandedTileList GridContentPlaceholder IconStatus InkHighlight InstructionsList KinloDialog
  KinloExpandIcon KinloExpansionPanel KinloExpansionPanelList KinloExpansionPanelRadio KinloFilledButton
  KinloScaffold KinloShadow KinloText KinloTextButton ListTileContentPlaceholder PartRoundedRect
  PoweredByBottom RoundedButton RoundedContainer Shimmer StackScaffold TintedIcon TitlePlaceholder
  VideoLoading)

set(_kinlo_qml_files)
foreach(view IN LISTS KINLO_COMMON_WIDGETS_QML)
  set(file src/common_widgets/${view}.qml)
  # Every view sits next to the module's qmldir, so views see each other and the C++ types unqualified.
  set_source_files_properties(${file} PROPERTIES QT_RESOURCE_ALIAS ${view}.qml)
  list(APPEND _kinlo_qml_files ${file})
endforeach()

# Feature pages: each feature folder has a feature.cmake that appends its QML views (file paths
# relative to this package) to KINLO_FEATURE_QML and its C++ page models to KINLO_FEATURE_SOURCES.
set(KINLO_FEATURE_QML)
set(KINLO_FEATURE_SOURCES)
file(GLOB _kinlo_feature_fragments CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/src/features/*/feature.cmake)
foreach(fragment IN LISTS _kinlo_feature_fragments)
  include(${fragment})
endforeach()
foreach(file IN LISTS KINLO_FEATURE_QML)
  get_filename_component(view ${file} NAME)
  set_source_files_properties(${file} PROPERTIES QT_RESOURCE_ALIAS ${view})
  list(APPEND _kinlo_qml_files ${file})
endforeach()

file(GLOB _kinlo_asset_files RELATIVE ${CMAKE_CURRENT_SOURCE_DIR} CONFIGURE_DEPENDS
  ${CMAKE_CURRENT_SOURCE_DIR}/assets/*.svg ${CMAKE_CURRENT_SOURCE_DIR}/assets/*.png)

qt_add_library(kinlo_components_qml STATIC)
set_target_properties(kinlo_components_qml PROPERTIES AUTOMOC ON)
qt_add_qml_module(kinlo_components_qml
  URI Kinlo
  VERSION 1.0
  RESOURCE_PREFIX /qt-project.org/imports
  QML_FILES ${_kinlo_qml_files}
  SOURCES
    src/theme/theme_model.h
    src/theme/theme_model.cpp
    src/theme/kinlo_images.h
    src/theme/kinlo_images.cpp
    src/common_widgets/expanded_tile_models.h
    src/common_widgets/expanded_tile_models.cpp
    src/app/navigator.h
    src/app/navigator.cpp
    ${KINLO_FEATURE_SOURCES}
  NO_LINT)
qt_add_resources(kinlo_components_qml kinlo_assets
  PREFIX /kinlo
  FILES ${_kinlo_asset_files})
# The generated type registration includes the headers by file name: every folder of a page
# model is on the include path.
foreach(source IN LISTS KINLO_FEATURE_SOURCES)
  get_filename_component(folder ${CMAKE_CURRENT_SOURCE_DIR}/${source} DIRECTORY)
  target_include_directories(kinlo_components_qml PRIVATE ${folder})
endforeach()
target_include_directories(kinlo_components_qml
  PUBLIC ${CMAKE_CURRENT_SOURCE_DIR}/src
  PRIVATE ${CMAKE_CURRENT_SOURCE_DIR}/src/theme ${CMAKE_CURRENT_SOURCE_DIR}/src/common_widgets)
target_link_libraries(kinlo_components_qml
  PUBLIC kinlo_components_core Qt6::Core Qt6::Gui Qt6::Qml Qt6::Quick Qt6::QuickControls2)
kinlo_warnings(kinlo_components_qml)

# View-test harness: a 390 x 844 window, find, tap, wait, screenshot; and the stand-in Navigator.
set(_kinlo_qt_testing ${CMAKE_CURRENT_SOURCE_DIR}/../kinlo_qt/testing)
add_library(kinlo_view_testing STATIC
  ${_kinlo_qt_testing}/view_harness.h
  ${_kinlo_qt_testing}/view_harness.cpp
  ${_kinlo_qt_testing}/test_navigator.h
  ${_kinlo_qt_testing}/test_navigator.cpp)
set_target_properties(kinlo_view_testing PROPERTIES AUTOMOC ON)
target_include_directories(kinlo_view_testing PUBLIC ${_kinlo_qt_testing})
target_link_libraries(kinlo_view_testing
  PUBLIC kinlo_components_qml Qt6::Quick Qt6::Test)
target_compile_definitions(kinlo_view_testing PRIVATE
  KINLO_SCREENSHOT_DIR="${CMAKE_BINARY_DIR}/screenshots"
  KINLO_FONT_DIR="${CMAKE_CURRENT_SOURCE_DIR}/../../build/fonts")
kinlo_warnings(kinlo_view_testing)

kinlo_test(kinlo_widgets_view_tests
  SOURCES
    tests/widgets/widgets_view_test.cpp
    tests/widgets/kinlo_images_test.cpp
  DEPS kinlo_view_testing kinlo_components_qmlplugin
  LABELS view)
if(TARGET kinlo_widgets_view_tests)
  set_target_properties(kinlo_widgets_view_tests PROPERTIES AUTOMOC ON)
endif()
