# The distribution's hardening flags, as dpkg-buildflags gives them to every Debian package
# (stack protector, fortified libc calls, read-only relocations bound at start): the installed
# program and its package are built the way Debian builds its own. The build type keeps the
# choice of optimisation and debug information, and the sources keep their own paths.
option(VLQ2_HARDENING "Build with the Debian hardening flags of dpkg-buildflags" ON)
find_program(DPKG_BUILDFLAGS dpkg-buildflags)
if(VLQ2_HARDENING AND DPKG_BUILDFLAGS AND NOT VLQ2_BUILD_FUZZ)
    foreach(kind CPPFLAGS CXXFLAGS LDFLAGS)
        execute_process(
            COMMAND ${CMAKE_COMMAND} -E env DEB_BUILD_MAINT_OPTIONS=hardening=+all
                ${DPKG_BUILDFLAGS} --get ${kind}
            OUTPUT_VARIABLE flags OUTPUT_STRIP_TRAILING_WHITESPACE COMMAND_ERROR_IS_FATAL ANY)
        separate_arguments(flags UNIX_COMMAND "${flags}")
        list(FILTER flags EXCLUDE REGEX "^-O|^-g$|^-ffile-prefix-map=")
        if(kind STREQUAL LDFLAGS)
            add_link_options(${flags})
        else()
            # Fortified calls need the optimiser: a Debug build would only warn about them.
            foreach(flag IN LISTS flags)
                if(flag MATCHES "^-D_FORTIFY_SOURCE")
                    add_compile_options($<$<NOT:$<CONFIG:Debug>>:${flag}>)
                else()
                    add_compile_options(${flag})
                endif()
            endforeach()
        endif()
    endforeach()
endif()
