// A module the host can load that has no GetInterface: the host must refuse it.
namespace {
int answer = 42;
}

int* QvModuleWithoutEntryValue() {
    return &answer;
}
