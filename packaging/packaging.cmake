# The Windows ZIP. On Linux, packages are built by the distribution's own
# tools (Debian's from debian/), so CPack is used for Windows only.
if(NOT WIN32)
    return()
endif()

set(CPACK_PACKAGE_NAME zktools)
set(CPACK_PACKAGE_VENDOR "ZK upgrade team")
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "saved game tools for the ZK upgrade of Thalvenor")
set(CPACK_STRIP_FILES ON)
set(CPACK_GENERATOR ZIP)
set(CPACK_PACKAGE_FILE_NAME "zktools-${PROJECT_VERSION}-windows-x64")
set(CPACK_INCLUDE_TOPLEVEL_DIRECTORY OFF)

# Puts a text into the ZIP as name, with Windows line ends, for every editor
# there.
function(zk_add_windows_text source name)
    file(READ ${source} content)
    string(REPLACE "\n" "\r\n" content "${content}")
    file(WRITE ${CMAKE_BINARY_DIR}/${name} "${content}")
    install(FILES ${CMAKE_BINARY_DIR}/${name} DESTINATION .)
endfunction()
zk_add_windows_text(${CMAKE_CURRENT_LIST_DIR}/windows-readme.txt README.txt)
zk_add_windows_text(${PROJECT_SOURCE_DIR}/LICENSE LICENSE.txt)

include(CPack)
