# cmake -DGZIP=... -DINPUT=... -DOUTPUT=... -P gzip_file.cmake: INPUT compressed into OUTPUT
# as `gzip -9n` does it.
execute_process(COMMAND ${GZIP} -9nc ${INPUT} OUTPUT_FILE ${OUTPUT}.part RESULT_VARIABLE status)
if(NOT status EQUAL 0)
  file(REMOVE ${OUTPUT}.part)
  message(FATAL_ERROR "gzip ${INPUT}: ${status}")
endif()
file(RENAME ${OUTPUT}.part ${OUTPUT})
