// The unsigned 128-bit type by its other name, in a seam header.
typedef __uint128_t Wide;
