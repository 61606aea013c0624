// The keyword that quiets pedantic warnings, in a test.
__extension__ static const long long kBig = 1;
