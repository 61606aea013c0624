// GCC's attribute syntax in the host.
extern "C" __attribute__((visibility("default"))) int Exported();
