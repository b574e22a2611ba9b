# What every library and program of the project gets: its warnings, and the headers it may
# include. veldrin_own_targets() applies both, at the end of the top-level CMakeLists.txt, to
# each target made in one of the project's folders, so a target added with add_library or
# add_executable needs no line of its own; targets of others (GoogleTest) get neither.

# Off by default, so that a newer compiler with a new warning does not stop a user's or a
# packager's build; make test, make test-windows and CI turn it on.
option(VELDRIN_WERROR "Fail the build on a compiler warning" OFF)

set(VELDRIN_WARNINGS -Wall -Wextra -Wpedantic -Wconversion -Wshadow)

function(veldrin_warnings target)
  target_compile_options(${target} PRIVATE ${VELDRIN_WARNINGS} $<$<BOOL:${VELDRIN_WERROR}>:-Werror>)
endfunction()

# Headers are included from the source root, "host/file.h". A folder's include root in the
# build tree holds one link named after the folder, include/host/host -> <source>/host, and
# is the PUBLIC include directory of the folder's libraries: a target finds the headers of
# the libraries it links (and of its own folder) and no others, so an include that runs
# against the layering fails to compile.
function(veldrin_include_root target folder)
  set(root ${CMAKE_BINARY_DIR}/include/${folder})
  if(NOT IS_SYMLINK ${root}/${folder})
    file(MAKE_DIRECTORY ${root})
    file(CREATE_LINK ${CMAKE_SOURCE_DIR}/${folder} ${root}/${folder} SYMBOLIC)
  endif()
  get_target_property(type ${target} TYPE)
  if(type STREQUAL "EXECUTABLE")
    target_include_directories(${target} PRIVATE ${root})
  else()
    target_include_directories(${target} PUBLIC ${root})
  endif()
endfunction()

# Every library and program made in the folders directly under the source root.
function(veldrin_own_targets)
  get_property(folders DIRECTORY ${CMAKE_SOURCE_DIR} PROPERTY SUBDIRECTORIES)
  foreach(dir ${folders})
    cmake_path(IS_PREFIX CMAKE_SOURCE_DIR ${dir} NORMALIZE ours)
    if(NOT ours)
      continue()
    endif()
    cmake_path(GET dir FILENAME folder)
    get_property(targets DIRECTORY ${dir} PROPERTY BUILDSYSTEM_TARGETS)
    foreach(target ${targets})
      get_target_property(type ${target} TYPE)
      if(type MATCHES "^(EXECUTABLE|STATIC_LIBRARY|SHARED_LIBRARY|OBJECT_LIBRARY|MODULE_LIBRARY)$")
        veldrin_warnings(${target})
        veldrin_include_root(${target} ${folder})
      endif()
    endforeach()
  endforeach()
endfunction()
