# What every library and program of the project gets: its warnings. veldrin_own_targets()
# applies them, at the end of the top-level CMakeLists.txt, to each target made in one of
# the project's folders, so a target added with add_library or add_executable needs no line
# of its own; targets of others (GoogleTest) get none.

# Off by default, so that a newer compiler with a new warning does not stop a user's or a
# packager's build; make test, make test-windows and CI turn it on.
option(VELDRIN_WERROR "Fail the build on a compiler warning" OFF)

set(VELDRIN_WARNINGS -Wall -Wextra -Wpedantic -Wconversion -Wshadow)

function(veldrin_warnings target)
  target_compile_options(${target} PRIVATE ${VELDRIN_WARNINGS} $<$<BOOL:${VELDRIN_WERROR}>:-Werror>)
endfunction()

# Every library and program made in the folders directly under the source root.
function(veldrin_own_targets)
  get_property(folders DIRECTORY ${CMAKE_SOURCE_DIR} PROPERTY SUBDIRECTORIES)
  foreach(dir ${folders})
    cmake_path(IS_PREFIX CMAKE_SOURCE_DIR ${dir} NORMALIZE ours)
    if(NOT ours)
      continue()
    endif()
    get_property(targets DIRECTORY ${dir} PROPERTY BUILDSYSTEM_TARGETS)
    foreach(target ${targets})
      get_target_property(type ${target} TYPE)
      if(type MATCHES "^(EXECUTABLE|STATIC_LIBRARY|SHARED_LIBRARY|OBJECT_LIBRARY|MODULE_LIBRARY)$")
        veldrin_warnings(${target})
      endif()
    endforeach()
  endforeach()
endfunction()
