# Read by cpack for each package it makes. A Debian package's Depends on the libraries the
# programs link (Qt 6, ERFA, GeographicLib, ...) come from dpkg-shlibdeps; without it CPack
# would make the package anyway, depending on qt6-wayland alone, and say it succeeded.
if(CPACK_GENERATOR STREQUAL "DEB" AND CPACK_DEBIAN_PACKAGE_SHLIBDEPS)
  cmake_policy(PUSH)
  cmake_policy(SET CMP0109 NEW) # a program that may not be run is not found
  find_program(UMBRIX_DPKG_SHLIBDEPS dpkg-shlibdeps)
  find_program(UMBRIX_FILE file)
  cmake_policy(POP)
  if(NOT UMBRIX_DPKG_SHLIBDEPS OR NOT UMBRIX_FILE)
    message(FATAL_ERROR "cpack -G DEB needs dpkg-shlibdeps and file to find the package's dependencies:"
                        " install the Debian packages dpkg-dev and file")
  endif()
endif()
