# Run by CPack once it has made the ZIP: makes it again from the same staged files with
# zip -X, which records no times but the one fixed by fix-times.cmake (CPack's writer
# also stores each file's change time, which nothing can set), in sorted order and in
# UTC, so that two package builds give the same bytes.
find_program(ZIP_PROGRAM zip)
if(NOT ZIP_PROGRAM)
  message(FATAL_ERROR "zip is needed to make the package reproducible (Debian: apt-get install zip)")
endif()
# The staged files stand in CPACK_TEMPORARY_DIRECTORY, the ZIP's one top folder.
get_filename_component(staging "${CPACK_TEMPORARY_DIRECTORY}" DIRECTORY)
file(GLOB_RECURSE entries RELATIVE "${staging}" "${CPACK_TEMPORARY_DIRECTORY}/*")
list(SORT entries)
foreach(package IN LISTS CPACK_PACKAGE_FILES)
  file(REMOVE "${package}")
  execute_process(COMMAND ${CMAKE_COMMAND} -E env TZ=UTC ${ZIP_PROGRAM} -X -D -q "${package}" ${entries}
                  WORKING_DIRECTORY "${staging}" RESULT_VARIABLE failed)
  if(failed OR NOT EXISTS "${package}")
    message(FATAL_ERROR "zip could not make ${package}")
  endif()
endforeach()
