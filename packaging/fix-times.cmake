# Run by CPack once it has staged the package's files, before it archives them: every
# file and folder gets one fixed time, so that two package builds give the same bytes
# (the ZIP records each entry's time) and the printed SHA-256 can be checked against a
# rebuild. SOURCE_DATE_EPOCH, when set, chooses the time; else 1980-01-02, the ZIP
# format's earliest date whatever the time zone.
if(DEFINED ENV{SOURCE_DATE_EPOCH})
  set(epoch "$ENV{SOURCE_DATE_EPOCH}")
else()
  set(epoch 315619200)
endif()
file(GLOB_RECURSE staged LIST_DIRECTORIES true "${CPACK_TEMPORARY_DIRECTORY}/*")
execute_process(COMMAND touch -h -d "@${epoch}" ${staged} "${CPACK_TEMPORARY_DIRECTORY}"
                RESULT_VARIABLE failed)
if(failed)
  message(FATAL_ERROR "cannot set the time of the package's files")
endif()
