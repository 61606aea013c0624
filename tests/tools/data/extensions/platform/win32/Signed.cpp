// The signed 128-bit type by its other name, in the Win32 backend.
typedef __int128_t Wide;
int Signed(Wide x) {
    return x < 0;
}
