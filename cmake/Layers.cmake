# Include roots by layer. Every source folder is reachable under one root of its own,
# build/layers/<folder>/<folder> (a link to the folder), and a library is given only the roots
# of the folders it holds; the roots of what it links come with the link. So an include that
# runs up a layer (serial/ including console/, config/ including anything, the logic including
# the windows) does not compile.
function(rallyconf_layer target scope)
    foreach(dir IN LISTS ARGN)
        set(_root ${CMAKE_BINARY_DIR}/layers/${dir})
        if(NOT IS_SYMLINK ${_root}/${dir})
            file(MAKE_DIRECTORY ${_root})
            file(CREATE_LINK ${CMAKE_SOURCE_DIR}/${dir} ${_root}/${dir} SYMBOLIC)
        endif()
        target_include_directories(${target} ${scope} ${_root})
    endforeach()
endfunction()
