// Stands in for the network provider's library in the current folder: being
// loaded leaves a mark there, which the test looks for.
#include <fstream>

namespace {

struct Mark {
    Mark() { std::ofstream("planted-mpr-loaded") << "loaded\n"; }
};
const Mark g_mark;

}  // namespace
