# project_install_program(TARGET MAN_PAGE SOURCE): installs a program in
# bin/ and its man page, section 1, in share/man/man1/.
#
# The program is installed under its OUTPUT_NAME (the target's name if it has
# none), and the man page is named after it. SOURCE is roff; the build puts
# the program's name for @PROGRAM@ (with roff's hyphen-minus) and the release
# for @PROJECT_VERSION@.
# The man pages are listed in the global property PROJECT_MAN_PAGES, which the
# tests check.
function(project_install_program target)
    cmake_parse_arguments(PARSE_ARGV 1 arg "" "MAN_PAGE" "")
    if(NOT arg_MAN_PAGE OR arg_UNPARSED_ARGUMENTS)
        message(FATAL_ERROR "usage: project_install_program(TARGET MAN_PAGE SOURCE)")
    endif()
    get_target_property(PROGRAM_NAME ${target} OUTPUT_NAME)
    if(NOT PROGRAM_NAME)
        set(PROGRAM_NAME ${target})
    endif()
    string(REPLACE "-" "\\-" PROGRAM "${PROGRAM_NAME}")  # as roff writes a hyphen-minus
    set(man_page "${CMAKE_CURRENT_BINARY_DIR}/${PROGRAM_NAME}.1")
    configure_file("${arg_MAN_PAGE}" "${man_page}" @ONLY)
    install(TARGETS ${target} RUNTIME DESTINATION "${CMAKE_INSTALL_BINDIR}")
    install(FILES "${man_page}" DESTINATION "${CMAKE_INSTALL_MANDIR}/man1")
    set_property(GLOBAL APPEND PROPERTY PROJECT_MAN_PAGES "${man_page}")
endfunction()
