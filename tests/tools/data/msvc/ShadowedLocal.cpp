// A local that hides a local of the scope around it (C4456).
int Sum(const int* values, int count) {
    int total = 0;
    for (int i = 0; i < count; ++i) {
        int total = values[i];
        (void)total;
    }
    return total;
}
