# Helpers for linking static libraries of this project into one shared library.

# Every static or object library of the project that `target` links, directly or through others,
# is compiled as position-independent code with hidden symbols: a shared library can only take
# position-independent objects, and only what it marks for export should be visible from it.
# Template objects of the C++ library and Qt (type info, static locals of inline functions) keep
# default visibility through their headers; they are made plain weak symbols rather than GCC's
# unique ones, which a linker must keep global.
function(kinlo_hide_linked_libraries target)
  set(pending ${target})
  set(seen)
  while(pending)
    list(POP_FRONT pending current)
    if(current IN_LIST seen OR NOT TARGET ${current})
      continue()
    endif()
    list(APPEND seen ${current})
    get_target_property(aliased ${current} ALIASED_TARGET)
    if(aliased)
      list(APPEND pending ${aliased})
      continue()
    endif()
    get_target_property(imported ${current} IMPORTED)
    if(imported)
      continue()
    endif()
    get_target_property(type ${current} TYPE)
    if(type STREQUAL "STATIC_LIBRARY" OR type STREQUAL "OBJECT_LIBRARY")
      set_target_properties(${current} PROPERTIES
        POSITION_INDEPENDENT_CODE ON CXX_VISIBILITY_PRESET hidden VISIBILITY_INLINES_HIDDEN ON)
      target_compile_options(${current} PRIVATE $<$<CXX_COMPILER_ID:GNU>:-fno-gnu-unique>)
    endif()
    set(links)
    foreach(property LINK_LIBRARIES INTERFACE_LINK_LIBRARIES)
      get_target_property(values ${current} ${property})
      if(values)
        list(APPEND links ${values})
      endif()
    endforeach()
    foreach(link IN LISTS links)
      # Private dependencies of static libraries appear as $<LINK_ONLY:name>.
      string(REGEX REPLACE "^\\$<LINK_ONLY:(.*)>$" "\\1" link "${link}")
      if(NOT link MATCHES "[$<>]" AND TARGET ${link})
        list(APPEND pending ${link})
      endif()
    endforeach()
  endwhile()
endfunction()

# The C API's version, read from the header so it is written in one place.
function(kinlo_header_version header out)
  file(STRINGS ${header} lines REGEX "^#define KINLO_MODULE_VERSION_(MAJOR|MINOR|PATCH) ")
  foreach(part MAJOR MINOR PATCH)
    string(REGEX MATCH "KINLO_MODULE_VERSION_${part} ([0-9]+)" match "${lines}")
    set(${part} ${CMAKE_MATCH_1})
  endforeach()
  set(${out} "${MAJOR}.${MINOR}.${PATCH}" PARENT_SCOPE)
endfunction()
