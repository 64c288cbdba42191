# Gives a Windows program a version resource (windres, through CMake's RC
# language): its description, the project's version and name, and the
# licence's copyright line.
file(STRINGS ${PROJECT_SOURCE_DIR}/LICENSE ZK_COPYRIGHT REGEX "^Copyright " LIMIT_COUNT 1)
set(ZK_VERSION_NUMBERS
    "${PROJECT_VERSION_MAJOR},${PROJECT_VERSION_MINOR},${PROJECT_VERSION_PATCH},0")

function(zk_add_version_resource target description)
    set(ZK_PROGRAM ${target})
    set(ZK_FILE_DESCRIPTION "${description}")
    set(resource ${CMAKE_CURRENT_BINARY_DIR}/${target}-version.rc)
    configure_file(${PROJECT_SOURCE_DIR}/packaging/version.rc.in ${resource} @ONLY)
    target_sources(${target} PRIVATE ${resource})
endfunction()
