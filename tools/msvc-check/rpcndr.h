// Stand-in for the check in Microsoft's mode: an interface declared with
// MIDL_INTERFACE carries its identifier, as __uuidof needs there.
#include_next <rpcndr.h>
#undef MIDL_INTERFACE
#define MIDL_INTERFACE(x) struct __declspec(uuid(x)) __declspec(novtable)
