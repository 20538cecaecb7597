# Run by CPack once the package is made: prints its SHA-256 as a line of its own that
# `sha256sum -c` takes in the ZIP's folder, for the release notes and for whoever
# downloads it.
foreach(package IN LISTS CPACK_PACKAGE_FILES)
  file(SHA256 "${package}" checksum)
  get_filename_component(name "${package}" NAME)
  message(STATUS "SHA-256 of the package:")
  message(NOTICE "${checksum}  ${name}")
endforeach()
