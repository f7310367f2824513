# Run at install time: the installed shared library LIBRARY loses its debug information and its local
# symbols to LIBRARY.debug beside it (compressed), and names that file in a .gnu_debuglink section,
# where gdb and other debuggers look for it.
#   Variables: LIBRARY (the installed file), OBJCOPY, STRIP.
set(debug_file "${LIBRARY}.debug")
get_filename_component(debug_name "${debug_file}" NAME)
get_filename_component(library_dir "${LIBRARY}" DIRECTORY)

function(run_tool)
  execute_process(COMMAND ${ARGN} WORKING_DIRECTORY "${library_dir}" RESULT_VARIABLE status ERROR_VARIABLE errors)
  if(NOT status EQUAL 0)
    message(FATAL_ERROR "splitting the debug information of ${LIBRARY} failed: ${ARGN}: ${errors}")
  endif()
endfunction()

message(STATUS "Splitting the debug information: ${debug_file}")
run_tool("${OBJCOPY}" --only-keep-debug --compress-debug-sections=zlib "${LIBRARY}" "${debug_file}")
file(CHMOD "${debug_file}" PERMISSIONS OWNER_READ OWNER_WRITE GROUP_READ WORLD_READ)
run_tool("${STRIP}" --strip-unneeded "${LIBRARY}")
# The link holds the file's name and checksum; a debugger finds it in the library's folder.
run_tool("${OBJCOPY}" "--add-gnu-debuglink=${debug_name}" "${LIBRARY}")
