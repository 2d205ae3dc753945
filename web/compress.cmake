# Writes NAME.gz beside each text and WebAssembly file of the site folder
# SITE (PNG files are compressed already).
file(GLOB files ${SITE}/*.js ${SITE}/*.wasm ${SITE}/*.html ${SITE}/*.css ${SITE}/*.webmanifest)
foreach(file ${files})
  execute_process(COMMAND gzip -9 -n -k -f ${file} RESULT_VARIABLE failed)
  if(failed)
    message(FATAL_ERROR "gzip ${file} failed")
  endif()
endforeach()
