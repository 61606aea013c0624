// The list of the planted seam: one name that no header declares, one twice.
// clang-format off
#define QV_SEAM_CONSTANTS(X) \
    X(LISTED) X(CAST)        \
    X(BRACED) X(GONE)        \
    X(CAST)
// clang-format on

#define QV_CHECK_AS(seamName, name) static_assert(seamName == name, #name);
QV_CHECK_AS(kRenamed, _RENAMED)
#undef QV_CHECK_AS

#define QV_CHECK_HANDLE(name, bits) static_assert(name == bits, #name);
QV_CHECK_HANDLE(HANDLE_VALUE, kBits)
#undef QV_CHECK_HANDLE
