# The same cross-build with Debian's clang instead of GCC: clang's code generation and
# warnings over the same mingw-w64 runtime, headers and libraries. clang does not find
# the mingw g++'s C++ headers by itself, and the static C++ runtime needs the thread
# library after it at link time.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR i686)

set(TOOLCHAIN_PREFIX i686-w64-mingw32)
set(CMAKE_C_COMPILER clang)
set(CMAKE_C_COMPILER_TARGET ${TOOLCHAIN_PREFIX})
set(CMAKE_CXX_COMPILER clang++)
set(CMAKE_CXX_COMPILER_TARGET ${TOOLCHAIN_PREFIX})
set(CMAKE_RC_COMPILER ${TOOLCHAIN_PREFIX}-windres)
set(CMAKE_OBJDUMP ${TOOLCHAIN_PREFIX}-objdump)
set(CMAKE_OBJCOPY ${TOOLCHAIN_PREFIX}-objcopy)

# mingw-w64's own folder as the root: clang searches its headers and libraries there
# and nowhere in the host's /usr/include, where a host C library's headers (a 32-bit
# glibc's, say) would be found by libstdc++'s __has_include tests and bring in symbols
# that the Windows runtime does not have.
set(CMAKE_SYSROOT /usr/${TOOLCHAIN_PREFIX})

# The C++ headers of the mingw g++ (POSIX threads), whichever GCC version it is.
file(GLOB mingw_gcc_dirs /usr/lib/gcc/${TOOLCHAIN_PREFIX}/*-posix)
list(SORT mingw_gcc_dirs)
list(GET mingw_gcc_dirs -1 mingw_gcc_dir)
set(CMAKE_CXX_FLAGS_INIT
    "-isystem ${mingw_gcc_dir}/include/c++ -isystem ${mingw_gcc_dir}/include/c++/${TOOLCHAIN_PREFIX} -isystem ${mingw_gcc_dir}/include/c++/backward")
# GNU ld, as the GCC build links, with GCC's own start files (-B): its crtbegin.o
# registers the unwind tables, without which an exception that crosses into the C++
# runtime ends the process. (clang would take mingw-w64's crtbegin.o, which does not;
# lld links too, but its program cannot unwind either.) GNU ld notes that some type-name
# strings differ in size between the two compilers' objects; it keeps one, which is
# harmless, and the links run through a filter that keeps exactly those notes back.
set(CMAKE_EXE_LINKER_FLAGS_INIT "-fuse-ld=bfd -B${mingw_gcc_dir} -L${mingw_gcc_dir}")
set(CMAKE_CXX_LINKER_LAUNCHER ${CMAKE_CURRENT_LIST_DIR}/link_without_type_name_size_notes.sh)
set(CMAKE_CXX_STANDARD_LIBRARIES "-lstdc++ -lpthread")

set(CMAKE_FIND_ROOT_PATH /usr/${TOOLCHAIN_PREFIX})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
