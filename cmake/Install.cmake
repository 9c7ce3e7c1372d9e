# Installation: programs in bin/, man pages, the desktop entry, icons and AppStream metadata,
# and the README. `cmake --install build/default --prefix ~/.local` for one user; the Debian
# package (cmake/Packaging.cmake) installs under /usr.
include(GNUInstallDirs)

set(RALLYCONF_APP_ID example.quilmark.Rallyconf)

# The day this version is released: the AppStream metadata's release and the changelog's
# entry carry it with PROJECT_VERSION. Change the two together.
set(RALLYCONF_RELEASE_DATE 2026-12-18)
# The changelog's form of it (RFC 2822, as Debian's changelogs write dates).
execute_process(COMMAND date -u -R -d "${RALLYCONF_RELEASE_DATE} 12:00"
                OUTPUT_VARIABLE RALLYCONF_RELEASE_DATE_RFC2822 OUTPUT_STRIP_TRAILING_WHITESPACE
                RESULT_VARIABLE _date_rc)
if(NOT _date_rc EQUAL 0)
    message(FATAL_ERROR "date could not read the release date ${RALLYCONF_RELEASE_DATE}")
endif()

# rallyconf_install_gzipped(<file> <destination>): <file> compressed as Debian's policy wants
# documentation and man pages (gzip -9, no name or time stamp inside, so the same file gives
# the same bytes), built with everything and installed as <file's name>.gz.
function(rallyconf_install_gzipped file destination)
    get_filename_component(_name ${file} NAME)
    set(_gz ${CMAKE_CURRENT_BINARY_DIR}/${_name}.gz)
    add_custom_command(OUTPUT ${_gz}
        COMMAND gzip -9n -c ${file} > ${_gz}
        DEPENDS ${file}
        COMMENT "Compressing ${_name}")
    string(MAKE_C_IDENTIFIER "${destination}/${_name}" _target)
    add_custom_target(gz_${_target} ALL DEPENDS ${_gz})
    install(FILES ${_gz} DESTINATION ${destination})
endfunction()

# rallyconf_install_man(<page>): a section-1 man page, compressed.
function(rallyconf_install_man page)
    rallyconf_install_gzipped(${page} ${CMAKE_INSTALL_MANDIR}/man1)
endfunction()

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
    rallyconf_install_man(${_page})
endfunction()

# /usr/share/doc/rallyconf: the README, the copyright file (Debian's machine-readable form)
# and the changelog of the releases.
install(FILES README.md DESTINATION ${CMAKE_INSTALL_DOCDIR})
install(FILES resources/linux/copyright DESTINATION ${CMAKE_INSTALL_DOCDIR})
configure_file(resources/linux/changelog.in ${CMAKE_BINARY_DIR}/changelog @ONLY)
rallyconf_install_gzipped(${CMAKE_BINARY_DIR}/changelog ${CMAKE_INSTALL_DOCDIR})
