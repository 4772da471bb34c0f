# A Debian package of what `cmake --install` puts in place (sh scripts/setup.sh
# package): the Qt libraries are dependencies, found from the programs' own
# links, not bundled.
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME vbfleet)
set(CPACK_PACKAGE_VENDOR "VB Fleet")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "Check and compile many Visual Basic 5/6 projects")
set(CPACK_PACKAGE_DESCRIPTION "VB Fleet keeps a list of Visual Basic 5/6 project files, marks every
project whose executable is out of date, and compiles the selected, the
marked or all of them with the Visual Basic IDE's command-line build.")
set(CPACK_PACKAGE_CONTACT "VB Fleet developers <vbfleet@localhost>")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION devel)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# The window needs a platform plugin, which no program links; Japanese text
# needs a font that has it; a Windows compiler runs through Wine.
set(CPACK_DEBIAN_PACKAGE_DEPENDS "qt6-qpa-plugins")
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "fonts-noto-cjk, qt6-translations-l10n, wine")
include(CPack)
