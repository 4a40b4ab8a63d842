# GoogleTest for a cross build, compiled from Debian's googletest source package with the
# cross compiler; it defines the GTest::gtest and GTest::gtest_main targets itself, the names
# find_package(GTest) gives on the host. Sets GTest_FOUND.
set(QUILLO_GOOGLETEST_SOURCE /usr/src/googletest CACHE PATH "GoogleTest's source, for cross builds")
if(NOT EXISTS ${QUILLO_GOOGLETEST_SOURCE}/CMakeLists.txt)
  if(QUILLO_TESTS STREQUAL "ON")
    message(FATAL_ERROR "No GoogleTest source in ${QUILLO_GOOGLETEST_SOURCE}: install the googletest package")
  endif()
  set(GTest_FOUND OFF)
  return()
endif()
set(BUILD_GMOCK OFF CACHE BOOL "" FORCE)
set(INSTALL_GTEST OFF CACHE BOOL "" FORCE)
add_subdirectory(${QUILLO_GOOGLETEST_SOURCE} ${CMAKE_BINARY_DIR}/googletest EXCLUDE_FROM_ALL SYSTEM)
# The tests are listed by running them, which here means under Wine: when CTest starts,
# inside the Wine session that runs them, rather than during the build.
set(CMAKE_GTEST_DISCOVER_TESTS_DISCOVERY_MODE PRE_TEST)
set(GTest_FOUND ON)
