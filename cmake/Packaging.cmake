# `cpack -G DEB` in a build tree: a Debian package of everything the install
# rules put in place (the programs and their man pages), under /usr.
set(CPACK_PACKAGE_NAME "tallowbrook")
set(CPACK_PACKAGE_VENDOR "Tallowbrook Software")
set(CPACK_PACKAGE_CONTACT "Tallowbrook Software <support@tallowbrook.invalid>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY
    "text-screen programs: a task tracker, a catalog viewer, a document builder")
string(JOIN "\n" CPACK_PACKAGE_DESCRIPTION
    "Programs for the 25 by 80 PC-style text screen on a terminal:"
    "taskwright, a task tracker that keeps tasks with priorities, categories,"
    "due dates and notes in a task file and shows what needs doing today;"
    "${VIEWER_PROGRAM_NAME}, a full-screen viewer of the document built into it;"
    "and document-builder, which checks a prepared text and turns it into the"
    "image a viewer carries.")
set(CPACK_STRIP_FILES ON)
set(CPACK_PACKAGING_INSTALL_PREFIX "/usr")
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION "utils")
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)  # the libraries' packages, as dpkg-shlibdeps finds them
# libcurl is loaded when a sync first needs it, where dpkg-shlibdeps cannot
# see it (its *_PROTOCOLS_STR options came in 7.85).
set(CPACK_DEBIAN_PACKAGE_DEPENDS "libcurl4 (>= 7.85)")
include(CPack)
