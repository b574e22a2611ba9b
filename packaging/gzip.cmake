# gzipped_file(<input> <output>): makes <output>, the gzip of <input>, at build time, as the
# man pages and the changelog are installed. With the gzip program at hand the file is
# compressed as Debian wants it (best compression, no name or time stamp in its header);
# without it CMake compresses it itself, so a build needs nothing but CMake.
find_program(GZIP_PROGRAM gzip)
set(GZIP_SCRIPT ${CMAKE_CURRENT_LIST_DIR}/gzip_file.cmake)

function(gzipped_file input output)
  add_custom_command(
    OUTPUT ${output}
    COMMAND ${CMAKE_COMMAND} -DINPUT=${input} -DOUTPUT=${output} -DGZIP=${GZIP_PROGRAM} -P ${GZIP_SCRIPT}
    DEPENDS ${input} ${GZIP_SCRIPT}
    VERBATIM)
endfunction()
