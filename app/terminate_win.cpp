#include <cstdlib>

// The library's verbose terminate handler writes a demangled exception name to
// a console this GUI program does not have, and pulls a demangler and the
// whole printf machinery into the exe (over 100 KB). Ending is all it can do.
namespace __gnu_cxx {
void __verbose_terminate_handler() { std::abort(); }
}  // namespace __gnu_cxx
