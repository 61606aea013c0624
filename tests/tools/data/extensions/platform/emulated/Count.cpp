// Counts the one bits of x through a compiler builtin, so 13 gives 3.
int Count(unsigned x) {
    return __builtin_popcount(x);
}
