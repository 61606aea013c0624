// The module's single export.
#include "dialog/plugins/initialvalue/InitialValuePage.h"
#include "dialog/plugins/initialvalue/Page.h"

#if defined(_WIN32)
#define QV_EXPORT __declspec(dllexport)
#else
// In the standard attribute syntax, as portable code spells attributes.
#define QV_EXPORT [[gnu::visibility("default")]]
#endif

namespace {

// Whole and case-sensitive: a prefix, a longer text or another case is no match.
bool IsPageInterfaceId(const char16_t* id) {
    const char16_t* expected = qv::variable::dialog::PageInterfaceId;
    while (*id == *expected) {
        if (*id == u'\0') {
            return true;
        }
        ++id;
        ++expected;
    }
    return false;
}

}  // namespace

// A new page for every call with the page interface's identifier, else null.
// The host raises its count with AddRef before using it.
extern "C" QV_EXPORT qv::variable::dialog::QtPage* GetInterface(const char16_t* id) {
    if (id == nullptr || !IsPageInterfaceId(id)) {
        return nullptr;
    }
    return new qv::variable::dialog::plugins::InitialValuePage;
}
