# SPDX-License-Identifier: BSD-2-Clause
# Cross build for 64-bit Arm Linux with Debian's cross compiler
# (g++-aarch64-linux-gnu).  Target libraries come from Debian's arm64
# multiarch packages (libgtest-dev:arm64, libsndfile1-dev:arm64 in
# /usr/lib/aarch64-linux-gnu); the C and C++ runtime from the cross
# toolchain in /usr/aarch64-linux-gnu.  Test programs run under user-mode
# emulation: ctest and gtest_discover_tests prefix them with the emulator.
#
#   cmake -S . -B build-aarch64 \
#     -DCMAKE_TOOLCHAIN_FILE=cmake/toolchain-aarch64-linux-gnu.cmake
set(CMAKE_SYSTEM_NAME Linux)
set(CMAKE_SYSTEM_PROCESSOR aarch64)

set(AACLC_CROSS_TRIPLE aarch64-linux-gnu)
set(CMAKE_C_COMPILER ${AACLC_CROSS_TRIPLE}-gcc)
set(CMAKE_CXX_COMPILER ${AACLC_CROSS_TRIPLE}-g++)
set(CMAKE_LIBRARY_ARCHITECTURE ${AACLC_CROSS_TRIPLE})

# The emulator takes the program interpreter (ld-linux-aarch64.so.1) from the
# cross toolchain's directory.  That loader must also get the C runtime built
# with it: with libc6:arm64 installed, the host's ld.so.cache would hand it
# Debian's arm64 libc of another build, and the two do not mix (threads hang
# in pthread_create).  So the cross runtime comes first on the guest's library
# path, then the arm64 multiarch libraries (libsndfile).
set(AACLC_CROSS_SYSROOT /usr/${AACLC_CROSS_TRIPLE})
set(AACLC_CROSS_LIBRARY_PATH
    ${AACLC_CROSS_SYSROOT}/lib:/usr/lib/${AACLC_CROSS_TRIPLE})
set(CMAKE_CROSSCOMPILING_EMULATOR qemu-aarch64 -L ${AACLC_CROSS_SYSROOT}
    -E LD_LIBRARY_PATH=${AACLC_CROSS_LIBRARY_PATH})

# Headers and libraries: the cross toolchain's first, then the host's
# multiarch directories (/usr/include, /usr/lib/aarch64-linux-gnu).  Programs
# always from the host.
set(CMAKE_FIND_ROOT_PATH ${AACLC_CROSS_SYSROOT})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY BOTH)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE BOTH)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE BOTH)

# pkg-config must see the arm64 .pc files only, never the host's.
set(ENV{PKG_CONFIG_LIBDIR}
    "/usr/lib/${AACLC_CROSS_TRIPLE}/pkgconfig:/usr/share/pkgconfig")
set(ENV{PKG_CONFIG_PATH} "")
