# The Debian package: `cpack -G DEB` in a build folder (or the `package` presets). Runtime
# libraries are found by dpkg-shlibdeps from the binaries; what is loaded at run time without
# being linked is named here.
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME rallyconf)
set(CPACK_PACKAGE_VENDOR "Quilmark Systems")
set(CPACK_PACKAGE_CONTACT "Quilmark Systems <support@quilmark.example>")
set(CPACK_PACKAGE_HOMEPAGE_URL "https://www.quilmark.example/rallyconf")
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION utils)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# The windows need Qt's platform plugins (loaded, not linked).
set(CPACK_DEBIAN_PACKAGE_DEPENDS "qt6-qpa-plugins")
# The faces the dialogs ask for when GulimChe and Courier New are missing, Qt's own
# translations (Korean message-box buttons) and its Wayland platform plugin (without it a
# Wayland session shows the windows through Xwayland).
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS
    "fonts-nanum-coding, fonts-liberation, qt6-translations-l10n, qt6-wayland")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "configuration tool for Tavlink serial device servers")
# CPack puts the summary first and indents this below it; an empty line is a paragraph break.
set(CPACK_DEBIAN_PACKAGE_DESCRIPTION "Rallyconf reads, edits and writes the configuration of a Tavlink device server
(a box that bridges RS-232, RS-422 or RS-485 to TCP/IP) through its serial
console, in both console dialects, byte for byte. rallyconf is the desktop
program, rallyconf-cli reads, writes and configures many devices from scripts,
and tavlink-sim simulates a device on a pseudo-terminal.

Opening a serial port needs membership of the dialout group: run
'sudo adduser USER dialout' and log in again.")
include(CPack)
