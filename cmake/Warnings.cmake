# Warnings, on everything we compile of our own. RALLYCONF_WERROR makes them errors: on in the
# development and CI presets, off in the package preset and in a plain configure, so that a
# packager's newer compiler does not fail the build on a warning it has newly learnt.
option(RALLYCONF_WERROR "Treat compiler warnings as errors (the development and CI presets)" OFF)

function(rallyconf_warnings target)
    target_compile_options(${target} PRIVATE
        -Wall -Wextra -Wpedantic
        -Wshadow -Wnon-virtual-dtor -Wcast-align -Woverloaded-virtual
        -Wimplicit-fallthrough -Wformat=2)
    if(RALLYCONF_WERROR)
        target_compile_options(${target} PRIVATE -Werror)
    endif()
endfunction()
