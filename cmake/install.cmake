# Installation in the standard places and the Debian package (cpack -G DEB).
install(TARGETS util7d40 RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
if(TARGET voltool)
  install(TARGETS voltool RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
endif()
foreach(extra_tool IN ITEMS langtool)
  if(TARGET ${extra_tool})
    install(TARGETS ${extra_tool} RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
  endif()
endforeach()

# Manual pages, compressed as Debian keeps them (gzip -n: no name or time inside, so
# the same page gives the same bytes); section from the file name's extension.
file(GLOB MAN_PAGES CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/docs/man/*.[0-9])
set(COMPRESSED_DOCS)
foreach(page ${MAN_PAGES})
  string(REGEX REPLACE ".*\\.([0-9])$" "\\1" section ${page})
  get_filename_component(name ${page} NAME)
  set(compressed ${CMAKE_BINARY_DIR}/package/${name}.gz)
  add_custom_command(OUTPUT ${compressed}
    COMMAND gzip -9nc ${page} > ${compressed} DEPENDS ${page} VERBATIM)
  list(APPEND COMPRESSED_DOCS ${compressed})
  install(FILES ${compressed} DESTINATION ${CMAKE_INSTALL_MANDIR}/man${section})
endforeach()
# The package's changelog, compressed likewise, and its copyright file.
set(compressed ${CMAKE_BINARY_DIR}/package/changelog.gz)
add_custom_command(OUTPUT ${compressed}
  COMMAND gzip -9nc ${CMAKE_SOURCE_DIR}/cmake/package/changelog > ${compressed}
  DEPENDS ${CMAKE_SOURCE_DIR}/cmake/package/changelog VERBATIM)
list(APPEND COMPRESSED_DOCS ${compressed})
add_custom_target(compressed-docs ALL DEPENDS ${COMPRESSED_DOCS})
file(MAKE_DIRECTORY ${CMAKE_BINARY_DIR}/package)
install(FILES ${compressed} cmake/package/copyright DESTINATION ${CMAKE_INSTALL_DOCDIR})

# The manual as HTML, with the pictures of the screens, made at build time.
find_program(MANDOC mandoc)
if(MANDOC)
  file(GLOB SCREEN_PICTURES CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/docs/pictures/*.svg)
  add_custom_command(
    OUTPUT ${CMAKE_BINARY_DIR}/manual-html/index.html
    COMMAND bash ${CMAKE_SOURCE_DIR}/scripts/make-manual.sh ${CMAKE_BINARY_DIR}/manual-html
    DEPENDS ${MAN_PAGES} ${SCREEN_PICTURES} ${CMAKE_SOURCE_DIR}/scripts/make-manual.sh
    COMMENT "Rendering the manual pages as HTML")
  add_custom_target(manual-html ALL DEPENDS ${CMAKE_BINARY_DIR}/manual-html/index.html)
  install(DIRECTORY ${CMAKE_BINARY_DIR}/manual-html/ DESTINATION ${CMAKE_INSTALL_DOCDIR}/html)
else()
  message(WARNING "mandoc not found: the HTML manual is not built (scripts/setup.sh installs it)")
endif()

# Bash completion, where bash-completion looks for a command's own file.
install(FILES completion/voltool completion/util7d40
        DESTINATION ${CMAKE_INSTALL_DATADIR}/bash-completion/completions)
install(FILES README.md docs/machine.md docs/volume-format.md
        DESTINATION ${CMAKE_INSTALL_DOCDIR})
install(DIRECTORY docs/pictures DESTINATION ${CMAKE_INSTALL_DOCDIR})
install(PROGRAMS scripts/make-demo-volume.sh DESTINATION ${CMAKE_INSTALL_DATADIR}/${PROJECT_NAME})
if(EXISTS ${CMAKE_SOURCE_DIR}/lang)
  install(DIRECTORY lang/ DESTINATION ${CMAKE_INSTALL_DATADIR}/${PROJECT_NAME}/lang
          PATTERN .gitattributes EXCLUDE)
endif()

set(CPACK_PACKAGE_NAME ${PROJECT_NAME})
set(CPACK_PACKAGE_VENDOR "util7d40 developers")
set(CPACK_PACKAGE_CONTACT "util7d40 developers <util7d40@users.noreply.github.com>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY
    "write-once optical volume utility on an emulated PC")
set(CPACK_PACKAGE_DESCRIPTION
    "Initialises write-once optical volumes, promotes, lists and eradicates file\n\
versions, from the command line or a full-screen menu. The DOS program runs on\n\
an emulated PC whose optical drive keeps its volume in an image file; voltool\n\
makes and checks such images.")
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGING_INSTALL_PREFIX ${UTIL_PACKAGE_PREFIX})
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION utils)
# The dependencies are read from the executables themselves: the C and C++ run-time, the
# ncurses libraries, libcrypto (libssl3, for voltool's seal, when it was found at
# configure) and libfuse 3 (voltool mount), nothing of the build or the tests.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# voltool mount links libfuse 3 (found above by the library itself); a user other than
# root mounts through fuse3's fusermount3.
if(FUSE3_FOUND)
  set(CPACK_DEBIAN_PACKAGE_DEPENDS "fuse3")
endif()
set(CPACK_STRIP_FILES ON)
include(CPack)
