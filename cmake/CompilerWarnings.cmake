# Strict warnings for every target of the project. Whether they stop the build
# is CMAKE_COMPILE_WARNING_AS_ERROR's to say (ON in the development presets),
# so that a newer compiler's new warning does not stop a user's plain build.
option(VIEWER_WARNINGS_AS_ERRORS "Treat compiler warnings as errors (sets CMAKE_COMPILE_WARNING_AS_ERROR)" OFF)
if(VIEWER_WARNINGS_AS_ERRORS)
    set(CMAKE_COMPILE_WARNING_AS_ERROR ON)
endif()

function(viewer_set_warnings target)
    target_compile_options(${target} PRIVATE
        -Wall
        -Wextra                # reasonable and standard
        -Wpedantic             # non-standard C++ is used
        -Wshadow               # a variable declaration shadows one from a parent context
        -Wnon-virtual-dtor     # a class with virtual functions has a non-virtual destructor
        -Wold-style-cast       # C-style casts
        -Wcast-align           # potential performance problem casts
        -Wunused               # anything unused
        -Woverloaded-virtual   # an overload hides a virtual function
        -Wconversion           # type conversions that may lose data
        -Wsign-conversion      # sign conversions
        -Wnull-dereference     # a null dereference is detected
        -Wdouble-promotion     # float is implicitly promoted to double
        -Wformat=2             # security issues around printf-style functions
        -Wimplicit-fallthrough # a switch case falls through without [[fallthrough]]
    )
    # GCC 12 at -O3 reports overlapping copies inside its own std::string
    # (char_traits::copy) wherever strings are joined: a false alarm, fixed in
    # GCC 13, that would stop every Release build.
    if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU" AND CMAKE_CXX_COMPILER_VERSION VERSION_LESS 13)
        target_compile_options(${target} PRIVATE $<$<CONFIG:Release>:-Wno-restrict>)
    endif()
endfunction()
