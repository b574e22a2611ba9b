# The console: the screen model, its terminal display and the keyboard.
add_library(console STATIC console.cpp stdio_console_posix.cpp stdin_keyboard_posix.cpp)
target_link_libraries(console PUBLIC host)

if(BUILD_TESTS)
  add_executable(console_tests console_test.cpp stdin_keyboard_test.cpp)
  target_link_libraries(console_tests PRIVATE console testkit GTest::gtest_main)
  target_compile_definitions(console_tests PRIVATE ${TEST_PROGRAM_DEFINITIONS})
  gtest_discover_tests(console_tests)
endif()
