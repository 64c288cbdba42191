# 32-bit x86 Linux with Debian's cross compiler (package g++-i686-linux-gnu).
# The programs and tests run natively on an x86-64 machine with libc6-i386
# and lib32stdc++6; no emulator is needed.
set(CMAKE_SYSTEM_PROCESSOR i686)
set(ZK_CROSS_TRIPLET i686-linux-gnu)
set(ZK_CROSS_QEMU "")
set(ZK_CROSS_CPU "")
include(${CMAKE_CURRENT_LIST_DIR}/debian-cross.cmake)
