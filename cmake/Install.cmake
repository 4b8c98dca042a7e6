# What `cmake --install` puts under the prefix, and the Debian package CPack makes from the same rules:
# the program, the engine libraries it opens on first use, its desktop entry, its icons, its man page, and the
# copyright file and changelog a Debian package carries. The `uninstall` target removes what the last install
# from the build folder put.
include(GNUInstallDirs)

# Who answers for the package: its Maintainer field and the changelog's signature.
set(RARARODAR_PACKAGE_MAINTAINER "Rararodar developers <rararodar-maintainers@example.org>"
    CACHE STRING "The package maintainer, as \"Name <address>\"")

install(TARGETS rararodar RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
# platform/engine_library.cpp looks for them in lib/rararodar beside the program's bin folder.
install(TARGETS rararodar_ocr_engine rararodar_qr_engine LIBRARY DESTINATION lib/rararodar)
install(FILES ${PROJECT_SOURCE_DIR}/data/rararodar.desktop DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
# The PNGs and the SVG, drawn at build time from the one mark the tray shows (src/resident/program_mark.cpp).
install(DIRECTORY ${RARARODAR_ICON_DIR}/ DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor)
# Compressed as Debian's policy asks (-n: no name or time inside, so the same text gives the same bytes).
set(RARARODAR_DOC_DIR ${PROJECT_BINARY_DIR}/doc)
configure_file(${PROJECT_SOURCE_DIR}/data/rararodar.1.in ${RARARODAR_DOC_DIR}/rararodar.1 @ONLY)
configure_file(${PROJECT_SOURCE_DIR}/data/changelog.in ${RARARODAR_DOC_DIR}/changelog @ONLY)
foreach(text rararodar.1 changelog)
  execute_process(COMMAND gzip -9nkf ${RARARODAR_DOC_DIR}/${text} RESULT_VARIABLE gzip_status)
  if(NOT gzip_status EQUAL 0)
    message(FATAL_ERROR "gzip could not compress ${RARARODAR_DOC_DIR}/${text}")
  endif()
endforeach()
install(FILES ${RARARODAR_DOC_DIR}/rararodar.1.gz DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
install(FILES ${PROJECT_SOURCE_DIR}/data/copyright ${RARARODAR_DOC_DIR}/changelog.gz
        DESTINATION ${CMAKE_INSTALL_DATADIR}/doc/rararodar)

# The list of what this install put, with its DESTDIR, kept apart from install_manifest.txt, which every install
# from the folder rewrites, a CPack run included (with the package's paths). CPack's own install leaves it alone.
# Each path is absolute: a relative DESTDIR is relative to the folder the install ran in (which is this script's
# current source folder), not to the build folder the uninstall target runs in.
set(RARARODAR_UNINSTALL_MANIFEST ${PROJECT_BINARY_DIR}/rararodar_uninstall_manifest.txt)
install(CODE "set(rararodar_uninstall_manifest \"${RARARODAR_UNINSTALL_MANIFEST}\")")
install(CODE [[
  if(NOT RARARODAR_PACKAGING)
    set(rararodar_installed "")
    foreach(rararodar_file IN LISTS CMAKE_INSTALL_MANIFEST_FILES)
      get_filename_component(rararodar_file "$ENV{DESTDIR}${rararodar_file}" ABSOLUTE)
      string(APPEND rararodar_installed "${rararodar_file}\n")
    endforeach()
    file(WRITE "${rararodar_uninstall_manifest}" "${rararodar_installed}")
  endif()
]])
set(CPACK_CUSTOM_INSTALL_VARIABLES "RARARODAR_PACKAGING=ON")
add_custom_target(uninstall
  COMMAND ${CMAKE_COMMAND} -DMANIFEST=${RARARODAR_UNINSTALL_MANIFEST} -P ${PROJECT_SOURCE_DIR}/cmake/Uninstall.cmake
  COMMENT "Removing what the last install from this build folder put"
  VERBATIM)

set(CPACK_PACKAGE_NAME rararodar)
set(CPACK_PACKAGE_VENDOR "Rararodar")
set(CPACK_PACKAGE_CONTACT "${RARARODAR_PACKAGE_MAINTAINER}")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "resident clipboard utility for the X11 desktop")
# One string: a list would reach the control file with its separators. Lines under 80 columns, as lintian asks.
string(CONCAT CPACK_PACKAGE_DESCRIPTION
    "Keeps a history of what is copied (text, HTML, images, file lists) and\n"
    "snippets, and turns the current clipboard item into a new one with built-in,\n"
    "AI and sandboxed macro transformations. Japanese interface.")
set(CPACK_GENERATOR DEB)
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION utils)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# What the shared libraries do not name: the QML modules the window loads, the Japanese font,
# the OCR languages, the sandbox and the opener.
set(CPACK_DEBIAN_PACKAGE_DEPENDS
    "qml6-module-qtquick, qml6-module-qtquick-controls, qml6-module-qtquick-layouts, qml6-module-qtquick-window, \
qml6-module-qtqml-workerscript, qml6-module-qtquick-templates, qml6-module-qtquick-shapes, \
tesseract-ocr-eng, tesseract-ocr-jpn, fonts-noto-cjk, bubblewrap, xdg-utils")
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "qt6-translations-l10n")
include(CPack)
