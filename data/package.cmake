# make package: the Debian package, made by CPack from the install rules. Its runtime
# dependencies come from the shared libraries the binaries link (dpkg-shlibdeps), plus the
# board's font; the X core fonts of the error box and the Wayland title bar are recommended.
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME quillo)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "puzzle solver that shows its search, step by step")
# Lines of at most 80 characters; an empty one separates paragraphs.
string(JOIN "\n" CPACK_PACKAGE_DESCRIPTION
  "Quillo reads a puzzle, a grid of characters with a start cell, and searches by"
  "depth-first backtracking for a walk through the grid that spells the Roman"
  "numerals from one to forty. The search is drawn in a window as it runs, every"
  "dead end flashing red, and a solution is played back cell by cell while the"
  "numerals appear on the console."
  ""
  "The package also holds quillo-generate, which makes puzzles of any size that"
  "can always be solved, and quillo-check, which tells whether puzzles can be"
  "solved and how long their show lasts.")
set(CPACK_DEBIAN_PACKAGE_MAINTAINER "${QUILLO_MAINTAINER}")
set(CPACK_DEBIAN_PACKAGE_SECTION games)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_DEPENDS "fonts-liberation2 | fonts-liberation")
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "xfonts-base, libdecor-0-plugin-1-cairo")
# quillo_VERSION_ARCH.deb
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_STRIP_FILES ON)
# Every folder in the package gets mode 0755, whatever the umask of the build.
set(CPACK_INSTALL_DEFAULT_DIRECTORY_PERMISSIONS
  OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)
set(CPACK_PACKAGING_INSTALL_PREFIX ${CMAKE_INSTALL_PREFIX})
include(CPack)
