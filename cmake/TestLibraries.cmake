# The libraries the tests and benchmarks build on. A missing one leaves out
# the tests that need it, with one line saying so, unless VIEWER_REQUIRE_TESTS
# asks for every test (as the test script does), when it stops the configure.
#
# Sets VIEWER_HAVE_GTEST, VIEWER_HAVE_VTERM and VIEWER_HAVE_BENCHMARK.

# viewer_test_library(VARIABLE FOUND WHAT DEBIAN_PACKAGE): records whether a
# library was found, and says what is left out without it.
function(viewer_test_library variable found what package)
    if(found)
        set(${variable} ON PARENT_SCOPE)
    elseif(VIEWER_REQUIRE_TESTS)
        message(FATAL_ERROR "VIEWER_REQUIRE_TESTS: ${what} need ${package}, which is missing "
                            "(scripts/install-deps.sh test installs it)")
    else()
        message(STATUS "Leaving out ${what}: ${package} not found")
        set(${variable} OFF PARENT_SCOPE)
    endif()
endfunction()

find_package(GTest QUIET)
viewer_test_library(VIEWER_HAVE_GTEST "${GTest_FOUND}" "the tests" "GoogleTest (libgtest-dev)")

set(vterm_FOUND OFF)
find_package(PkgConfig QUIET)
if(PKG_CONFIG_FOUND)
    pkg_check_modules(vterm QUIET IMPORTED_TARGET vterm)
endif()
viewer_test_library(VIEWER_HAVE_VTERM "${vterm_FOUND}"
    "the end-to-end tests and the terminal benchmark" "libvterm (libvterm-dev, pkg-config)")

find_package(benchmark QUIET)
viewer_test_library(VIEWER_HAVE_BENCHMARK "${benchmark_FOUND}" "the benchmarks"
    "Google Benchmark (libbenchmark-dev)")
