// A library with nothing of use in it, loaded by name from the folders a
// search may or may not look in.
int QvDllSearchProbe() {
    return 1;
}
