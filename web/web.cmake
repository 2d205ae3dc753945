# The editor in a web page: the same editor on the web host, built with
# emscripten into a folder of static files (page, script, WebAssembly,
# manifest, service worker, icons), each also kept brotli- and gzip-
# compressed for the server to send to browsers that take them.
set(FIGED_SITE ${CMAKE_BINARY_DIR}/site)
set(FIGED_PAGE_FILES index.html page.js page.css manifest.webmanifest service-worker.js)
set(FIGED_PRE_JS storage.js input.js host_support.js)
# The icon is drawn by the desktop build's figed_icon (a program of this
# machine, which emscripten cannot build): its path comes from the Makefile.
set(FIGED_ICON_TOOL "" CACHE FILEPATH "figed_icon of a desktop build, which draws the page's icons")

# The picture writers that need neither cairo nor compression (SVG, EPS),
# for the picture key and the files panel's pictures.
add_library(picture_text STATIC picture/drawing.cpp picture/frame.cpp picture/outline.cpp
                                picture/picture_text.cpp picture/vector_text.cpp
                                picture/figure_picture.cpp picture/picture_names.cpp
                                picture/style.cpp)
target_include_directories(picture_text PUBLIC picture)
target_link_libraries(picture_text PUBLIC figfile device)
target_link_libraries(figed_app PUBLIC picture_text)

add_executable(figed app/main.cpp device/web_host.cpp web/file_pictures.cpp)
target_link_libraries(figed PRIVATE figed_app)
set_target_properties(figed PROPERTIES SUFFIX ".js" RUNTIME_OUTPUT_DIRECTORY ${FIGED_SITE})
# Asyncify lets the editor's waiting loops give the browser its turn; the
# figures files live in IndexedDB (IDBFS's database); EXIT_RUNTIME flushes
# standard output onto the page when the editor ends.
target_link_options(figed PRIVATE
  -sASYNCIFY -sASYNCIFY_STACK_SIZE=65536 -sEXIT_RUNTIME=1 -sALLOW_MEMORY_GROWTH=1
  -sENVIRONMENT=web -sFORCE_FILESYSTEM=1 -lidbfs.js)
foreach(pre_js ${FIGED_PRE_JS})
  target_link_options(figed PRIVATE "SHELL:--pre-js ${CMAKE_SOURCE_DIR}/web/${pre_js}")
  set_property(TARGET figed APPEND PROPERTY LINK_DEPENDS ${CMAKE_SOURCE_DIR}/web/${pre_js})
endforeach()

# The page's own files, copied again whenever they change.
foreach(page_file ${FIGED_PAGE_FILES})
  configure_file(${CMAKE_SOURCE_DIR}/web/${page_file} ${FIGED_SITE}/${page_file} COPYONLY)
endforeach()

# The installed app's screenshot, the README's.
configure_file(${CMAKE_SOURCE_DIR}/docs/figed-screenshot.png ${FIGED_SITE}/screenshot.png COPYONLY)

# The favicon and the installed app's icons; the 512-pixel ones (plain and
# maskable) are made from the 256-pixel one, the largest the tool draws.
find_package(Python3 COMPONENTS Interpreter REQUIRED)
set(FIGED_WEB_ICONS ${FIGED_SITE}/favicon.png ${FIGED_SITE}/icon-192.png ${FIGED_SITE}/icon-256.png
    ${FIGED_SITE}/icon-512.png ${FIGED_SITE}/icon-maskable-512.png)
if(FIGED_ICON_TOOL)
  set(drawn ${CMAKE_BINARY_DIR}/web-icons)
  add_custom_command(
    OUTPUT ${FIGED_WEB_ICONS}
    COMMAND ${FIGED_ICON_TOOL} ${drawn} 32 192 256
    COMMAND ${CMAKE_COMMAND} -E copy ${drawn}/32x32/apps/figed.png ${FIGED_SITE}/favicon.png
    COMMAND ${CMAKE_COMMAND} -E copy ${drawn}/192x192/apps/figed.png ${FIGED_SITE}/icon-192.png
    COMMAND ${CMAKE_COMMAND} -E copy ${drawn}/256x256/apps/figed.png ${FIGED_SITE}/icon-256.png
    COMMAND ${Python3_EXECUTABLE} ${CMAKE_SOURCE_DIR}/web/page_icons.py
            ${drawn}/256x256/apps/figed.png ${FIGED_SITE}/icon-512.png
            ${FIGED_SITE}/icon-maskable-512.png
    DEPENDS ${FIGED_ICON_TOOL} ${CMAKE_SOURCE_DIR}/web/page_icons.py
    COMMENT "Drawing the page's icons")
else()
  message(WARNING "FIGED_ICON_TOOL not set: the page has no icons")
  set(FIGED_WEB_ICONS "")
endif()

# Every file of the site beside its .br and .gz, made after the program is
# linked.
set(compressed "")
foreach(file figed.js figed.wasm ${FIGED_PAGE_FILES})
  list(APPEND compressed ${FIGED_SITE}/${file}.br ${FIGED_SITE}/${file}.gz)
endforeach()
add_custom_command(
  OUTPUT ${compressed}
  COMMAND ${CMAKE_COMMAND} -DSITE=${FIGED_SITE} -P ${CMAKE_SOURCE_DIR}/web/compress.cmake
  DEPENDS figed ${CMAKE_SOURCE_DIR}/web/compress.cmake
          ${FIGED_SITE}/index.html ${FIGED_SITE}/page.js ${FIGED_SITE}/page.css
          ${FIGED_SITE}/manifest.webmanifest ${FIGED_SITE}/service-worker.js
  COMMENT "Compressing the page's files")
add_custom_target(figed_site ALL DEPENDS ${compressed} ${FIGED_WEB_ICONS})
