# 64-bit ARM Linux (arm64) with Debian's cross compiler (package
# g++-aarch64-linux-gnu); programs and tests under qemu-user as a Cortex-A53,
# the oldest processor served.
set(CMAKE_SYSTEM_PROCESSOR aarch64)
set(ZK_CROSS_TRIPLET aarch64-linux-gnu)
set(ZK_CROSS_QEMU qemu-aarch64)
set(ZK_CROSS_CPU cortex-a53)
include(${CMAKE_CURRENT_LIST_DIR}/debian-cross.cmake)
