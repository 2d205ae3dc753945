# Writes NAME.br and NAME.gz beside each text and WebAssembly file of the
# site folder SITE (PNG files are compressed already), for the server to
# send to browsers that take brotli or gzip.
file(GLOB files ${SITE}/*.js ${SITE}/*.wasm ${SITE}/*.html ${SITE}/*.css ${SITE}/*.webmanifest)
foreach(file ${files})
  execute_process(COMMAND gzip -9 -n -k -f ${file} RESULT_VARIABLE failed)
  if(failed)
    message(FATAL_ERROR "gzip ${file} failed")
  endif()
  execute_process(COMMAND brotli -q 11 -k -f ${file} RESULT_VARIABLE failed)
  if(failed)
    message(FATAL_ERROR "brotli ${file} failed")
  endif()
endforeach()
