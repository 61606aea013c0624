// A 128-bit integer type of GCC and clang.
typedef __int128 Wide;
