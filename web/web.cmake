# The editor in a web page: the same editor on the web host, built with
# emscripten into a folder of static files (page, script, WebAssembly).
set(FIGED_SITE ${CMAKE_BINARY_DIR}/site)
set(FIGED_PAGE_FILES index.html page.js page.css)

add_executable(figed app/main.cpp device/web_host.cpp)
target_link_libraries(figed PRIVATE figed_app)
set_target_properties(figed PROPERTIES SUFFIX ".js" RUNTIME_OUTPUT_DIRECTORY ${FIGED_SITE})
# Asyncify lets the editor's waiting loops give the browser its turn; the
# figures files live in IndexedDB (IDBFS); EXIT_RUNTIME flushes standard
# output onto the page when the editor ends.
target_link_options(figed PRIVATE
  -sASYNCIFY -sASYNCIFY_STACK_SIZE=65536 -sEXIT_RUNTIME=1 -sALLOW_MEMORY_GROWTH=1
  -sENVIRONMENT=web -sFORCE_FILESYSTEM=1 -lidbfs.js
  "SHELL:--pre-js ${CMAKE_SOURCE_DIR}/web/host_support.js")
set_property(TARGET figed APPEND PROPERTY LINK_DEPENDS ${CMAKE_SOURCE_DIR}/web/host_support.js)

# The page's own files, copied again whenever they change.
foreach(page_file ${FIGED_PAGE_FILES})
  configure_file(${CMAKE_SOURCE_DIR}/web/${page_file} ${FIGED_SITE}/${page_file} COPYONLY)
endforeach()
