# The test suite of a Windows build. GoogleTest is built from Debian's sources for the
# target; the tests are listed when ctest runs them (under Wine), not at build time, when a
# fresh Wine prefix may take longer to start than discovery waits.
set(BUILD_GMOCK OFF CACHE BOOL "" FORCE)
set(INSTALL_GTEST OFF CACHE BOOL "" FORCE)
add_subdirectory(/usr/src/googletest ${CMAKE_BINARY_DIR}/googletest EXCLUDE_FROM_ALL)
foreach(target gtest gtest_main)
  # Built with the project's warnings as errors otherwise; it is not our code.
  target_compile_options(${target} PRIVATE -w)
endforeach()
# GoogleTest defines GTest::gtest and GTest::gtest_main itself.
set(CMAKE_GTEST_DISCOVER_TESTS_DISCOVERY_MODE PRE_TEST)
# The tests are Windows programs: a Linux path reaches them through Wine's drive Z:.
set(TEST_PATH_PREFIX "Z:")
