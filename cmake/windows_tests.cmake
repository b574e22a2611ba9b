# The test suite of a Windows build. GoogleTest is built from Debian's sources for the
# target; the tests are listed when ctest runs them (under Wine), not at build time, when a
# fresh Wine prefix may take longer to start than discovery waits.
set(BUILD_GMOCK OFF CACHE BOOL "" FORCE)
set(INSTALL_GTEST OFF CACHE BOOL "" FORCE)
add_subdirectory(/usr/src/googletest ${CMAKE_BINARY_DIR}/googletest EXCLUDE_FROM_ALL)
foreach(target gtest gtest_main)
  # Third-party code: its own sources are compiled without warnings, and its headers are
  # system headers to our tests (as those of Debian's libgtest-dev are on Linux), so that
  # our tests keep every warning of their own.
  target_compile_options(${target} PRIVATE -w)
  get_target_property(headers ${target} INTERFACE_INCLUDE_DIRECTORIES)
  set_target_properties(${target} PROPERTIES INTERFACE_SYSTEM_INCLUDE_DIRECTORIES "${headers}")
endforeach()
# GoogleTest defines GTest::gtest and GTest::gtest_main itself.
set(CMAKE_GTEST_DISCOVER_TESTS_DISCOVERY_MODE PRE_TEST)
# The tests are Windows programs: a Linux path reaches them through Wine's drive Z:.
set(TEST_PATH_PREFIX "Z:")
