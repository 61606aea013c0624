// Adds one in plain C++; a must be below INT_MAX, as signed overflow is undefined.
int Portable(int a) {
    return a + 1;
}
