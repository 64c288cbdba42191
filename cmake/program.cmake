# Adds one of the two programs: main.cpp, beside the calling CMakeLists.txt,
# linked to the program's driver, and installed with its manual page (on
# Windows with a version resource instead, the manual going as text). The
# web page's module runs both drivers itself and has no program of its own.
# Usage: zk_add_program(NAME DRIVER DESCRIPTION)
function(zk_add_program name driver description)
    if(ZK_WASI)
        return()
    endif()
    add_executable(${name} main.cpp)
    target_link_libraries(${name} PRIVATE ${driver})
    install(TARGETS ${name} RUNTIME DESTINATION ${ZK_INSTALL_BINDIR})
    if(WIN32)
        zk_add_version_resource(${name} "${description}")
    else()
        install(FILES ${name}.6 DESTINATION ${CMAKE_INSTALL_MANDIR}/man6)
    endif()
endfunction()
