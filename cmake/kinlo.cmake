# Shared build settings of the project's own targets.

if(KINLO_SANITIZE)
  add_compile_options(-fsanitize=address,undefined -fno-omit-frame-pointer -fno-sanitize-recover=all)
  add_link_options(-fsanitize=address,undefined)
endif()

# Warnings as errors on our code only; system headers (Qt, simdjson, Boost) are exempt.
function(kinlo_warnings target)
  target_compile_options(${target} PRIVATE -Wall -Wextra -Werror)
endfunction()

# A core library: standard C++ only. It never links Qt, so a stray Qt include fails to build.
function(kinlo_core_library name)
  cmake_parse_arguments(ARG "" "" "SOURCES;DEPS" ${ARGN})
  add_library(${name} STATIC ${ARG_SOURCES})
  target_include_directories(${name} PUBLIC ${CMAKE_CURRENT_SOURCE_DIR}/src)
  target_link_libraries(${name} PUBLIC ${ARG_DEPS})
  kinlo_warnings(${name})
endfunction()

# One GoogleTest executable registered with ctest; TIMEOUT (seconds) bounds each of its tests.
function(kinlo_test name)
  # RESOURCE_LOCK: tests holding the same lock never run at the same time. PROCESSORS: how many of
  # ctest's -j slots one test takes, for tests that run several busy processes.
  cmake_parse_arguments(ARG "" "TIMEOUT;RESOURCE_LOCK;PROCESSORS" "SOURCES;DEPS;LABELS" ${ARGN})
  if(NOT KINLO_TESTS)
    return()
  endif()
  add_executable(${name} ${ARG_SOURCES})
  target_link_libraries(${name} PRIVATE ${ARG_DEPS} GTest::gmock GTest::gtest_main)
  kinlo_warnings(${name})
  include(GoogleTest)
  set(properties LABELS "${ARG_LABELS}")
  if(ARG_TIMEOUT)
    list(APPEND properties TIMEOUT ${ARG_TIMEOUT})
  endif()
  if(ARG_RESOURCE_LOCK)
    list(APPEND properties RESOURCE_LOCK ${ARG_RESOURCE_LOCK})
  endif()
  if(ARG_PROCESSORS)
    list(APPEND properties PROCESSORS ${ARG_PROCESSORS})
  endif()
  gtest_discover_tests(${name} DISCOVERY_MODE PRE_TEST PROPERTIES ${properties})
  # Each case runs in a process of its own, which hides state that outlives a module: view and
  # adapter binaries also run whole, once.
  if("view" IN_LIST ARG_LABELS OR "adapter" IN_LIST ARG_LABELS)
    add_test(NAME ${name}.whole COMMAND ${name})
    set_tests_properties(${name}.whole PROPERTIES LABELS "${ARG_LABELS};whole" TIMEOUT 1200)
    if(ARG_RESOURCE_LOCK)
      set_tests_properties(${name}.whole PROPERTIES RESOURCE_LOCK ${ARG_RESOURCE_LOCK})
    endif()
  endif()
  foreach(label IN LISTS ARG_LABELS)
    set_property(GLOBAL APPEND PROPERTY KINLO_TEST_LABELS ${label})
    set_property(GLOBAL APPEND PROPERTY KINLO_TESTS_LABELLED_${label} ${name})
  endforeach()
endfunction()

# After every kinlo_test: one target per label that builds that label's test executables
# (all_core_tests, all_adapter_tests, ...), so a build can take part of the suite without the rest.
function(kinlo_label_targets)
  get_property(labels GLOBAL PROPERTY KINLO_TEST_LABELS)
  list(REMOVE_DUPLICATES labels)
  foreach(label IN LISTS labels)
    get_property(targets GLOBAL PROPERTY KINLO_TESTS_LABELLED_${label})
    add_custom_target(all_${label}_tests DEPENDS ${targets})
  endforeach()
endfunction()

# Core sources of a folder: every .cpp below it except under ui/ (Qt) and tests/. Qt lives only in
# ui/ folders, and the libraries built from these lists never link Qt, so the rule is enforced.
function(kinlo_core_sources out dir)
  cmake_parse_arguments(ARG "" "" "EXCLUDE" ${ARGN})
  file(GLOB_RECURSE found CONFIGURE_DEPENDS RELATIVE ${dir} ${dir}/*.cpp)
  set(result)
  foreach(file IN LISTS found)
    if(file MATCHES "(^|/)(ui|tests)/")
      continue()
    endif()
    set(skip OFF)
    foreach(prefix IN LISTS ARG_EXCLUDE)
      if(file MATCHES "^${prefix}/")
        set(skip ON)
      endif()
    endforeach()
    if(NOT skip)
      list(APPEND result ${dir}/${file})
    endif()
  endforeach()
  set(${out} ${result} PARENT_SCOPE)
endfunction()

# One feature of kinlo_components: features/<name>/{data,domain,presentation} build its core library
# kinlo_<name> (no Qt); features/<name>/ui/ holds its page models and QML, collected into the QML module
# "Kinlo"; PAGES are the page views its routes name; features/<name>/tests/*_test.cpp are its core tests
# and *_view_test.cpp its view tests. Adding a feature is its folder and this one call.
function(kinlo_feature name)
  cmake_parse_arguments(ARG "" "" "PAGES;DEPS;TEST_DEPS" ${ARGN})
  set(dir ${CMAKE_CURRENT_SOURCE_DIR})
  kinlo_core_sources(core ${dir})
  set(core_target kinlo_components_core)
  if(core)
    set(core_target kinlo_${name})
    add_library(${core_target} STATIC ${core})
    target_link_libraries(${core_target} PUBLIC kinlo_components_core ${ARG_DEPS})
    kinlo_warnings(${core_target})
  endif()

  file(GLOB ui_sources CONFIGURE_DEPENDS ${dir}/ui/*.h ${dir}/ui/*.cpp)
  file(GLOB ui_qml CONFIGURE_DEPENDS ${dir}/ui/*.qml)
  set_property(GLOBAL APPEND PROPERTY KINLO_UI_SOURCES ${ui_sources})
  set_property(GLOBAL APPEND PROPERTY KINLO_UI_QML ${ui_qml})
  set_property(GLOBAL APPEND PROPERTY KINLO_UI_DIRS ${dir}/ui)
  set_property(GLOBAL APPEND PROPERTY KINLO_FEATURE_LIBS ${core_target})
  set_property(GLOBAL APPEND PROPERTY KINLO_PAGES ${ARG_PAGES})

  file(GLOB tests CONFIGURE_DEPENDS ${dir}/tests/*_test.cpp)
  set(core_tests)
  set(view_tests)
  foreach(test IN LISTS tests)
    if(test MATCHES "_view_test\\.cpp$")
      list(APPEND view_tests ${test})
    else()
      list(APPEND core_tests ${test})
    endif()
  endforeach()
  if(core_tests)
    kinlo_test(kinlo_${name}_tests SOURCES ${core_tests} DEPS ${core_target} kinlo_testing ${ARG_TEST_DEPS}
      LABELS core)
  endif()
  if(view_tests AND KINLO_WITH_QT)
    kinlo_test(kinlo_${name}_view_tests SOURCES ${view_tests}
      DEPS kinlo_view_testing kinlo_components_qmlplugin kinlo_qt kinlo_testing ${ARG_TEST_DEPS}
      LABELS view)
  endif()
endfunction()

# A target that reads the demo backend's sample media: the folder as KINLO_DEMO_MEDIA, and the media
# made before it, so a fresh build of that one target runs.
function(kinlo_uses_demo_media target)
  target_compile_definitions(${target} PRIVATE KINLO_DEMO_MEDIA="${CMAKE_BINARY_DIR}/tools/demo_backend/media")
  if(KINLO_WITH_TOOLS)
    add_dependencies(${target} kinlo_demo_media)
  endif()
endfunction()
