# 32-bit ARM Linux with hardware floating point (armhf), whose plain char is
# unsigned, with Debian's cross compiler (package g++-arm-linux-gnueabihf);
# programs and tests under qemu-user as a Cortex-A7, the oldest processor
# served.
set(CMAKE_SYSTEM_PROCESSOR armv7l)
set(ZK_CROSS_TRIPLET arm-linux-gnueabihf)
set(ZK_CROSS_QEMU qemu-arm)
set(ZK_CROSS_CPU cortex-a7)
include(${CMAKE_CURRENT_LIST_DIR}/debian-cross.cmake)
