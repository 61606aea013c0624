// The planted trees of the checks may hold anything.
void Stop() {
    __builtin_trap();
}
