// A local variable that is never used (C4189).
int Twice(int x) {
    int unused = x;
    return 2 * x;
}
