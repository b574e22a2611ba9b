# On Debian the programs are built with Debian's hardening flags, as its packages are: the
# stack protector, fortified string and memory functions, full RELRO with immediate
# binding, and format-string checks. dpkg-buildflags (Debian package dpkg-dev) names them
# for this release; its -O and -g are left to the build type. Without dpkg-buildflags, in
# a cross build and in the builds for the sanitizers and the fuzzers (whose run-time
# libraries replace the fortified functions) the build goes without them.
option(VELDRIN_DEBIAN_FLAGS "Build with Debian's hardening flags, from dpkg-buildflags" ON)
find_program(DPKG_BUILDFLAGS dpkg-buildflags)
if(VELDRIN_DEBIAN_FLAGS AND DPKG_BUILDFLAGS AND NOT CMAKE_CROSSCOMPILING AND NOT SANITIZE AND NOT FUZZ)
  foreach(kind CPPFLAGS CXXFLAGS LDFLAGS)
    # Run in the source folder: its -ffile-prefix-map then names the source folder ".",
    # so no build machine's path is in the programs.
    execute_process(COMMAND ${CMAKE_COMMAND} -E env DEB_BUILD_MAINT_OPTIONS=hardening=+all
                            ${DPKG_BUILDFLAGS} --get ${kind}
                    WORKING_DIRECTORY ${CMAKE_SOURCE_DIR}
                    OUTPUT_VARIABLE flags OUTPUT_STRIP_TRAILING_WHITESPACE RESULT_VARIABLE failed)
    if(failed)
      message(FATAL_ERROR "dpkg-buildflags --get ${kind} failed; -DVELDRIN_DEBIAN_FLAGS=OFF builds without")
    endif()
    separate_arguments(flags UNIX_COMMAND "${flags}")
    list(FILTER flags EXCLUDE REGEX "^-(O.*|g.*)$")
    if(kind STREQUAL "LDFLAGS")
      add_link_options(${flags})
    else()
      add_compile_options(${flags})
    endif()
  endforeach()
endif()
