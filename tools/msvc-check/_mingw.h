// Stand-in for the check in Microsoft's mode: MinGW-w64's base header, with
// the attribute spellings its other headers put after a declarator (where
// __declspec cannot stand) made empty, and GNU attributes left to the compiler,
// which understands them.
#include_next <_mingw.h>
#undef __attribute__
#undef __MINGW_ATTRIB_NORETURN
#define __MINGW_ATTRIB_NORETURN
#undef __MINGW_ATTRIB_MALLOC
#define __MINGW_ATTRIB_MALLOC
#undef __MINGW_ATTRIB_DEPRECATED
#define __MINGW_ATTRIB_DEPRECATED
#undef __MINGW_NOTHROW
#define __MINGW_NOTHROW
