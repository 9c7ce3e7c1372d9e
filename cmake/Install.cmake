# Installation: programs in bin/, man pages, the desktop entry, icons and AppStream metadata,
# and the README. `cmake --install build/default --prefix ~/.local` for one user; the Debian
# package (cmake/Packaging.cmake) installs under /usr.
include(GNUInstallDirs)

set(RALLYCONF_APP_ID example.quilmark.Rallyconf)

# rallyconf_man_from_help(<target> <template> [GENERATOR <exe>]): man page <target>.1 from the
# template and the program's --help (or the roff that GENERATOR, a program made from the same
# declarations, prints), built with the program and installed in man1.
function(rallyconf_man_from_help target template)
    cmake_parse_arguments(PARSE_ARGV 2 _man "" "GENERATOR" "")
    set(_page ${CMAKE_CURRENT_BINARY_DIR}/${target}.1)
    if(_man_GENERATOR)
        set(_program ${_man_GENERATOR})
        set(_roff ON)
    else()
        set(_program ${target})
        set(_roff OFF)
    endif()
    add_custom_command(OUTPUT ${_page}
        COMMAND ${CMAKE_COMMAND} -DPROGRAM=$<TARGET_FILE:${_program}> -DROFF=${_roff}
                -DTEMPLATE=${template} -DOUTPUT=${_page} -DPROJECT_VERSION=${PROJECT_VERSION}
                -P ${PROJECT_SOURCE_DIR}/cmake/ManFromHelp.cmake
        DEPENDS ${_program} ${template} ${PROJECT_SOURCE_DIR}/cmake/ManFromHelp.cmake
        COMMENT "Man page ${target}.1")
    add_custom_target(${target}-man ALL DEPENDS ${_page})
    install(FILES ${_page} DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
endfunction()

install(FILES README.md DESTINATION ${CMAKE_INSTALL_DOCDIR})
