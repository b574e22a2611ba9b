# The console: the screen model, its terminal display and the keyboard.
add_library(console STATIC
  console.cpp
  screen_renderer.cpp
  key_decoder.cpp
  line_editor.cpp
  terminal_display.cpp
  stdin_keyboard_posix.cpp
  stdio_console_posix.cpp)
target_link_libraries(console PUBLIC host)

if(BUILD_TESTS)
  add_executable(console_tests
    console_test.cpp
    stdin_keyboard_test.cpp
    screen_renderer_test.cpp
    key_decoder_test.cpp
    console_pty_test.cpp)
  # libvterm comes in through ptykit, for the tests alone.
  target_link_libraries(console_tests PRIVATE console testkit ptykit GTest::gtest_main)
  target_compile_definitions(console_tests PRIVATE ${TEST_PROGRAM_DEFINITIONS})
  # The terminal tests run the built veldrin.
  add_dependencies(console_tests veldrin)
  gtest_discover_tests(console_tests)
endif()
