# Whether the tests are built, and the libraries they need: GoogleTest, and on Linux
# libvterm for the console's tests on a real terminal. A packager's machine may have
# neither, so with BUILD_TESTS empty (the default) the tests are built when both are found
# and are otherwise left out with one line that says why; ON requires them, OFF looks for
# neither. Either lookup can be hidden, as CI does to try a packager's build:
# -DCMAKE_DISABLE_FIND_PACKAGE_GTest=ON, -DCMAKE_DISABLE_FIND_PACKAGE_Libvterm=ON.
# BUILD_TESTS ends as a plain ON or OFF for the folders below.
set(test_mode "${BUILD_TESTS}")
if(test_mode STREQUAL "")
  set(required QUIET)
elseif(test_mode)
  set(required REQUIRED)
else()
  set(BUILD_TESTS OFF)
  return()
endif()

set(missing)
if(WIN32)
  # The Windows tests build GoogleTest from Debian's sources for the target.
  if(NOT EXISTS /usr/src/googletest/CMakeLists.txt)
    if(required STREQUAL "REQUIRED")
      message(FATAL_ERROR "BUILD_TESTS=ON: the tests need GoogleTest's sources in /usr/src/googletest (Debian package googletest)")
    endif()
    list(APPEND missing "GoogleTest's sources (googletest)")
  endif()
else()
  find_package(GTest ${required})
  if(NOT GTest_FOUND)
    list(APPEND missing "GoogleTest (libgtest-dev)")
  endif()
  find_package(Libvterm ${required})
  if(NOT Libvterm_FOUND)
    list(APPEND missing "libvterm (libvterm-dev)")
  endif()
endif()

if(missing)
  list(JOIN missing " and " missing)
  message(STATUS "The tests are left out: ${missing} not found; -DBUILD_TESTS=ON requires them")
  set(BUILD_TESTS OFF)
else()
  set(BUILD_TESTS ON)
endif()
