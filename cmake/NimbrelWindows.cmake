# Windows (mingw-w64) build: a module that loads with nothing but system DLLs, and the image
# codecs that Debian's JUCE leaves to the system, built by tools/build-mingw-deps.sh.

set (NIMBREL_MINGW_PREFIX "$ENV{HOME}/.cache/nimbrel-mingw" CACHE PATH
    "Prefix holding the static mingw libpng and libjpeg-turbo")

foreach (archive IN ITEMS libpng16.a libjpeg.a)
    if (NOT EXISTS "${NIMBREL_MINGW_PREFIX}/lib/${archive}")
        message (FATAL_ERROR "${archive} not found in ${NIMBREL_MINGW_PREFIX}/lib: "
                             "run tools/build-mingw-deps.sh or set NIMBREL_MINGW_PREFIX")
    endif ()
endforeach ()

# libstdc++, libgcc and winpthread go into each binary; a host cannot load a module that
# needs their DLLs.
add_link_options (-static)

# GCC takes the Windows stack to be 32-byte aligned when it keeps AVX values there, which it is
# not; unaligned moves in their place cannot fault. The option reaches the link-time compile too.
add_compile_options (-Wa,-muse-unaligned-vector-move)
add_link_options (-Wa,-muse-unaligned-vector-move)

# Release modules ship without their symbol table, which would nearly double their size. The
# module is linked with it and stripped afterwards; the copy taken in between, symbols and all, is
# what the check of the module's instruction sets reads.
function (nimbrel_strip_module target unstrippedCopy)
    set (strip "$<IF:$<CONFIG:Release,MinSizeRel>,${CMAKE_STRIP};--strip-all,${CMAKE_COMMAND};-E;true>")

    add_custom_command (TARGET ${target} POST_BUILD
        COMMAND "${CMAKE_COMMAND}" -E copy "$<TARGET_FILE:${target}>" "${unstrippedCopy}"
        COMMAND "${strip}" "$<TARGET_FILE:${target}>"
        COMMAND_EXPAND_LISTS
        VERBATIM)
endfunction ()

# juce_core links a bare "z"; as a target it means the static archive rather than the import
# library of zlib's DLL.
find_library (NIMBREL_MINGW_ZLIB NAMES libz.a REQUIRED)
add_library (z STATIC IMPORTED GLOBAL)
set_target_properties (z PROPERTIES IMPORTED_LOCATION "${NIMBREL_MINGW_ZLIB}")

add_library (nimbrel_mingw_png STATIC IMPORTED GLOBAL)
set_target_properties (nimbrel_mingw_png PROPERTIES
    IMPORTED_LOCATION "${NIMBREL_MINGW_PREFIX}/lib/libpng16.a"
    INTERFACE_INCLUDE_DIRECTORIES "${NIMBREL_MINGW_PREFIX}/include"
    INTERFACE_LINK_LIBRARIES z)

add_library (nimbrel_mingw_jpeg STATIC IMPORTED GLOBAL)
set_target_properties (nimbrel_mingw_jpeg PROPERTIES
    IMPORTED_LOCATION "${NIMBREL_MINGW_PREFIX}/lib/libjpeg.a"
    INTERFACE_INCLUDE_DIRECTORIES "${NIMBREL_MINGW_PREFIX}/include")

# Every target that compiles juce_graphics gets the codecs, as JUCE does with pkg-config on Linux.
target_link_libraries (juce_graphics INTERFACE nimbrel_mingw_png nimbrel_mingw_jpeg)
