# Installation: programs in bin/, man pages, the desktop entry, icons and AppStream metadata,
# and the README. `cmake --install build/default --prefix ~/.local` for one user; the Debian
# package (cmake/Packaging.cmake) installs under /usr.
include(GNUInstallDirs)

set(RALLYCONF_APP_ID example.quilmark.Rallyconf)

# rallyconf_man_from_help(<target> <template>): man page <target>.1 from the template and the
# program's --help, built with the program and installed in man1.
function(rallyconf_man_from_help target template)
    set(_page ${CMAKE_CURRENT_BINARY_DIR}/${target}.1)
    add_custom_command(OUTPUT ${_page}
        COMMAND ${CMAKE_COMMAND} -DPROGRAM=$<TARGET_FILE:${target}> -DTEMPLATE=${template}
                -DOUTPUT=${_page} -DPROJECT_VERSION=${PROJECT_VERSION}
                -P ${PROJECT_SOURCE_DIR}/cmake/ManFromHelp.cmake
        DEPENDS ${target} ${template} ${PROJECT_SOURCE_DIR}/cmake/ManFromHelp.cmake
        COMMENT "Man page ${target}.1")
    add_custom_target(${target}-man ALL DEPENDS ${_page})
    install(FILES ${_page} DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
endfunction()

install(FILES README.md DESTINATION ${CMAKE_INSTALL_DOCDIR})
