# Cross-building for 64-bit Arm Linux (arm64: Raspberry Pi OS, Arm laptops)
# with Debian's cross compiler, against the arm64 libraries multiarch installs
# beside the machine's own (libsdl2-dev:arm64 and the like, in
# /usr/lib/aarch64-linux-gnu). What it builds runs here under qemu-user.
set(CMAKE_SYSTEM_NAME Linux)
set(CMAKE_SYSTEM_PROCESSOR aarch64)
set(CMAKE_C_COMPILER aarch64-linux-gnu-gcc)
set(CMAKE_CXX_COMPILER aarch64-linux-gnu-g++)
# find_package and find_library look in the arm64 folders of /usr.
set(CMAKE_LIBRARY_ARCHITECTURE aarch64-linux-gnu)
# pkg-config sees the arm64 libraries' .pc files and the shared ones, never
# the machine's own.
set(ENV{PKG_CONFIG_LIBDIR} /usr/lib/aarch64-linux-gnu/pkgconfig:/usr/share/pkgconfig)
# The Debian package is for arm64, whatever the building machine is.
set(CPACK_DEBIAN_PACKAGE_ARCHITECTURE arm64)
