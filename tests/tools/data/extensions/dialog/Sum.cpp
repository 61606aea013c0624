// Returns true when a + b leaves int's range; *sum then holds the wrapped result.
bool Overflows(int a, int b, int* sum) {
    return __builtin_add_overflow(a, b, sum);
}
