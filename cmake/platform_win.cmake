# Windows (cross-built with mingw-w64, cmake/toolchain-mingw-w64.cmake):
# Eigen's FFT for the transforms (header-only; FFTW has no Windows build
# among our dependencies); no editor window yet.

# mingw-w64's GCC spills AVX registers with aligned moves as if the stack
# were 32-byte aligned, which the Windows x64 ABI does not promise (16):
# the assembler turns aligned vector moves into unaligned ones, which cost
# the same on aligned data.
add_compile_options(-Wa,-muse-unaligned-vector-move)
# Self-contained: libgcc, libstdc++ and winpthreads inside every binary, so
# the module needs nothing beside Windows' own DLLs.
add_link_options(-static)

include(${CMAKE_SOURCE_DIR}/cmake/fft_eigen.cmake)
