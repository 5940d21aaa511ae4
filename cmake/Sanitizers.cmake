# Address and undefined-behaviour sanitizers for the whole build (tests included).
option(VIEWER_SANITIZE "Build with AddressSanitizer and UndefinedBehaviorSanitizer" OFF)

if(VIEWER_SANITIZE)
    add_compile_options(
        -fsanitize=address,undefined # memory errors and undefined behaviour
        -fno-sanitize-recover=all    # any finding fails the run
        -fno-omit-frame-pointer      # readable stack traces
    )
    add_link_options(-fsanitize=address,undefined)
endif()
