# cmake -DINPUT=<file> -DOUTPUT=<file.gz> [-DGZIP=<gzip program>] -P gzip_file.cmake
if(GZIP)
  execute_process(COMMAND ${GZIP} -9 -n -c INPUT_FILE ${INPUT} OUTPUT_FILE ${OUTPUT}
                  RESULT_VARIABLE failed)
  if(failed)
    message(FATAL_ERROR "gzip failed on ${INPUT}")
  endif()
else()
  file(ARCHIVE_CREATE OUTPUT ${OUTPUT} PATHS ${INPUT} FORMAT raw COMPRESSION GZip COMPRESSION_LEVEL 9)
endif()
