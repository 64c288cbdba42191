# The Windows ZIP zktools-VERSION-windows-x64.zip, made by the target
# package, reproducibly: the same sources give the same bytes, whatever the
# folder, the time or the umask of the build. On Linux, the distribution's
# own tools build the packages (Debian's from debian/), and the Linux
# archives come from linux-archive.cmake.
if(NOT WIN32)
    return()
endif()

set(ZK_WINDOWS_ZIP_NAME zktools-${PROJECT_VERSION}-windows-x64.zip)
add_custom_target(package
    COMMAND bash ${CMAKE_CURRENT_LIST_DIR}/make_windows_zip.sh
            ${CMAKE_BINARY_DIR}/${ZK_WINDOWS_ZIP_NAME} ${PROJECT_SOURCE_DIR} ${CMAKE_STRIP}
            $<TARGET_FILE:zkreset> $<TARGET_FILE:zkcfg>
    DEPENDS zkreset zkcfg
    WORKING_DIRECTORY ${CMAKE_BINARY_DIR}
    COMMENT "Making ${ZK_WINDOWS_ZIP_NAME}"
    VERBATIM)
