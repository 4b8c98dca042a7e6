# What `cmake --install` puts under the prefix, and the Debian package CPack makes from the same rules:
# the program, the engine libraries it opens on first use, its desktop entry, its icons and its man page.
include(GNUInstallDirs)

install(TARGETS rararodar RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
# platform/engine_library.cpp looks for them in lib/rararodar beside the program's bin folder.
install(TARGETS rararodar_ocr_engine rararodar_qr_engine LIBRARY DESTINATION lib/rararodar)
install(FILES ${PROJECT_SOURCE_DIR}/data/rararodar.desktop DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
# The PNGs and the SVG, drawn at build time from the one mark the tray shows (src/resident/program_mark.cpp).
install(DIRECTORY ${RARARODAR_ICON_DIR}/ DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor)
configure_file(${PROJECT_SOURCE_DIR}/data/rararodar.1.in ${PROJECT_BINARY_DIR}/rararodar.1 @ONLY)
install(FILES ${PROJECT_BINARY_DIR}/rararodar.1 DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)

set(CPACK_PACKAGE_NAME rararodar)
set(CPACK_PACKAGE_VENDOR "Rararodar")
set(CPACK_PACKAGE_CONTACT "Rararodar developers <rararodar@localhost>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "resident clipboard utility for the X11 desktop")
# One string: a list would reach the control file with its separators.
string(CONCAT CPACK_PACKAGE_DESCRIPTION
    "Keeps a history of what is copied (text, HTML, images, file lists) and snippets, and turns the current\n"
    "clipboard item into a new one with built-in, AI and sandboxed macro transformations. Japanese interface.")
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
