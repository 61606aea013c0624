// A parameter that is never used (C4100).
int Zero(int x) {
    return 0;
}
