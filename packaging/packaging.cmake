# The editor installed as a Linux desktop program: the programs, a desktop
# entry, the icon, the figures file's MIME type and the man pages; the same
# as a Debian package through CPack; and `docs`, the README's pictures.
include(GNUInstallDirs)

set(FIGED_HAS_FIGTOOL FALSE)
if(TARGET figtool)
  set(FIGED_HAS_FIGTOOL TRUE)
endif()

install(TARGETS figed RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
if(FIGED_HAS_FIGTOOL)
  install(TARGETS figtool RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
endif()
install(FILES ${CMAKE_CURRENT_LIST_DIR}/figed.desktop DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
install(FILES ${CMAKE_CURRENT_LIST_DIR}/figed.xml DESTINATION ${CMAKE_INSTALL_DATADIR}/mime/packages)
install(DIRECTORY ${CMAKE_BINARY_DIR}/icons/ DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor)

# Man pages with the project's version in their footer, compressed as
# Debian keeps them. A page's title line names "figed" as its source, so
# that the page reads well from the source tree too; the installed copy
# says "figed 1.2.3".
set(man_pages figed)
if(FIGED_HAS_FIGTOOL AND EXISTS ${CMAKE_SOURCE_DIR}/man/figtool.1)
  list(APPEND man_pages figtool)
endif()
set(man_sources "")
set(man_files "")
foreach(page ${man_pages})
  set(source ${CMAKE_BINARY_DIR}/man/${page}.1)
  set(page_source ${CMAKE_SOURCE_DIR}/man/${page}.1)
  set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${page_source})
  file(READ ${page_source} text)
  string(REGEX REPLACE "^(\\.TH [^\n]*\"figed)( @PROJECT_VERSION@)?\"" "\\1 ${PROJECT_VERSION}\""
         versioned "${text}")
  if(versioned STREQUAL text)
    message(FATAL_ERROR "man/${page}.1: its first line is not .TH ... \"figed\" ...")
  endif()
  file(CONFIGURE OUTPUT ${source} CONTENT "${versioned}" @ONLY)
  add_custom_command(
    OUTPUT ${source}.gz
    COMMAND sh -c "gzip -9n -c '${source}' > '${source}.gz'"
    DEPENDS ${source}
    VERBATIM)
  list(APPEND man_sources ${source})
  list(APPEND man_files ${source}.gz)
endforeach()
add_custom_target(figed_man_pages ALL DEPENDS ${man_files})
install(FILES ${man_files} DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)

# Installed straight onto the system (no DESTDIR), the MIME and desktop
# databases of the prefix are brought up to date, so that file managers
# know figures files at once. A package leaves that to dpkg's triggers.
install(CODE [[
  if("$ENV{DESTDIR}" STREQUAL "")
    find_program(FIGED_UPDATE_MIME update-mime-database)
    find_program(FIGED_UPDATE_DESKTOP update-desktop-database)
    if(FIGED_UPDATE_MIME)
      execute_process(COMMAND ${FIGED_UPDATE_MIME} "${CMAKE_INSTALL_PREFIX}/share/mime")
    endif()
    if(FIGED_UPDATE_DESKTOP)
      execute_process(COMMAND ${FIGED_UPDATE_DESKTOP} -q "${CMAKE_INSTALL_PREFIX}/share/applications")
    endif()
  endif()
]])

# The Debian package: the install above under /usr, its dependencies
# computed from the programs' libraries by dpkg-shlibdeps.
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME figed)
set(CPACK_PACKAGE_VENDOR "Figures editor project")
set(CPACK_PACKAGE_CONTACT "Figures editor maintainers <maintainers@figed.invalid>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "interactive editor of line figures")
# Debian wants the long description in lines of at most 80 characters.
set(CPACK_PACKAGE_DESCRIPTION
    "A mouse-driven editor of line figures (lines, rectangles, circles, arcs
and ellipses) that stores them by name in binary figures files. It shows
a 640 x 480, 16-colour screen in a desktop window.")
if(FIGED_HAS_FIGTOOL)
  string(APPEND CPACK_PACKAGE_DESCRIPTION "
figtool, its command-line companion, lists and checks figures files and
exports figures to SVG, PDF, EPS and PNG.")
endif()
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# The libraries the programs load when a picture first needs them (libpng
# for a PNG, zlib for a PDF, cairo for figtool's drawn PNG), which
# dpkg-shlibdeps cannot see: the packages that hold them here, or their
# usual names.
function(figed_loaded_library_package soname usual out)
  execute_process(COMMAND dpkg-query -S "*/${soname}" OUTPUT_VARIABLE owners
                  RESULT_VARIABLE failed ERROR_QUIET)
  set(package ${usual})
  if(NOT failed AND owners MATCHES "^([^:, ]+)")
    set(package ${CMAKE_MATCH_1})
  endif()
  set(${out} ${package} PARENT_SCOPE)
endfunction()
figed_loaded_library_package(libpng16.so.16 libpng16-16 png_package)
figed_loaded_library_package(libz.so.1 zlib1g zlib_package)
set(CPACK_DEBIAN_PACKAGE_DEPENDS "${png_package}, ${zlib_package}")
if(FIGED_HAS_FIGTOOL)
  figed_loaded_library_package(libcairo.so.2 libcairo2 cairo_package)
  string(APPEND CPACK_DEBIAN_PACKAGE_DEPENDS ", ${cairo_package}")
endif()
set(CPACK_DEBIAN_PACKAGE_SECTION graphics)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
include(CPack)

# The copyright file in Debian's machine-readable format, and the changelog
# of this version (dated now, or at SOURCE_DATE_EPOCH for a reproducible
# build), compressed as Debian keeps it.
string(TIMESTAMP FIGED_CHANGELOG_DATE "%a, %d %b %Y %H:%M:%S +0000" UTC)
set(changelog ${CMAKE_BINARY_DIR}/doc/changelog)
configure_file(${CMAKE_CURRENT_LIST_DIR}/changelog.in ${changelog} @ONLY)
add_custom_command(
  OUTPUT ${changelog}.gz
  COMMAND sh -c "gzip -9n -c '${changelog}' > '${changelog}.gz'"
  DEPENDS ${changelog}
  VERBATIM)
add_custom_target(figed_changelog ALL DEPENDS ${changelog}.gz)
install(FILES ${CMAKE_CURRENT_LIST_DIR}/copyright ${changelog}.gz
        DESTINATION ${CMAKE_INSTALL_DOCDIR})

# What software centres show (AppStream): the release is this version, of
# the changelog's date; the file is named by the component's id.
string(TIMESTAMP FIGED_RELEASE_DATE "%Y-%m-%d" UTC)
set(FIGED_APPSTREAM_ID invalid.figed.figed)
set(metainfo ${CMAKE_BINARY_DIR}/metainfo/${FIGED_APPSTREAM_ID}.metainfo.xml)
configure_file(${CMAKE_CURRENT_LIST_DIR}/figed.metainfo.xml.in ${metainfo} @ONLY)
install(FILES ${metainfo} DESTINATION ${CMAKE_INSTALL_DATADIR}/metainfo)

# `docs`: the README's screenshot of the editor from the scripted host's
# screen, and the same figure exported by figtool beside it.
set(docs_dir ${CMAKE_SOURCE_DIR}/docs)
set(docs_work ${CMAKE_BINARY_DIR}/docs)
set(docs_commands
    COMMAND ${CMAKE_COMMAND} -E make_directory ${docs_dir}
    COMMAND figed_screenshot ${docs_dir}/figed-screenshot.png ${docs_work})
if(FIGED_HAS_FIGTOOL)
  list(APPEND docs_commands
       COMMAND figtool export ${docs_work}/house.fig HOUSE -o ${docs_dir}/house.svg
               --background white)
endif()
add_custom_target(docs ${docs_commands} COMMENT "Rendering the README's pictures" VERBATIM)

# The install and the package, tested from the normal build (the sanitized
# one builds the same files).
if(NOT FIGED_SANITIZE AND NOT FIGED_FUZZ)
  set(figtool_flag "")
  if(FIGED_HAS_FIGTOOL)
    set(figtool_flag --figtool)
  endif()
  # run: `make run` on a fresh build tree, which builds the editor alone.
  foreach(test install deb run)
    add_test(NAME packaging_${test}
             COMMAND ${Python3_EXECUTABLE} ${CMAKE_SOURCE_DIR}/tests/packaging/test_${test}.py
                     --source ${CMAKE_SOURCE_DIR} --build ${CMAKE_BINARY_DIR}
                     --version ${PROJECT_VERSION} --icon-sizes "${FIGED_ICON_SIZES}"
                     --man-sources "${man_sources}" --screenshot-tool $<TARGET_FILE:figed_screenshot>
                     --fonts "${FONT_FILES}" ${figtool_flag})
    set_tests_properties(packaging_${test} PROPERTIES TIMEOUT 300 LABELS packaging
                                                      RESOURCE_LOCK build_tree)
  endforeach()
  set_tests_properties(packaging_run PROPERTIES TIMEOUT 900)
endif()
