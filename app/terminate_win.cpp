#include <cstdlib>
#include <new>

// The program throws and catches nothing (it is built without exceptions), so
// the library's error paths can only end it. Its own versions of them build
// exception objects and pull in the unwinder, the exception classes with
// their strings and the terminate machinery: about a third of the exe.

namespace {

[[noreturn]] void endProgram() { std::abort(); }

}  // namespace

// The library's verbose terminate handler writes a demangled exception name to
// a console this GUI program does not have, and pulls a demangler and the
// whole printf machinery into the exe (over 100 KB).
namespace __gnu_cxx {
void __verbose_terminate_handler() { endProgram(); }
}  // namespace __gnu_cxx

// What the containers and std::function call on misuse or exhaustion.
namespace std {
void __throw_bad_alloc() { endProgram(); }
void __throw_bad_array_new_length() { endProgram(); }
void __throw_bad_function_call() { endProgram(); }
void __throw_length_error(const char*) { endProgram(); }
void __throw_logic_error(const char*) { endProgram(); }
void __throw_out_of_range(const char*) { endProgram(); }
void __throw_out_of_range_fmt(const char*, ...) { endProgram(); }
}  // namespace std

extern "C" void __cxa_pure_virtual() { endProgram(); }

// Over the C heap; running out of memory ends the program, as a throw would.
void* operator new(std::size_t size) {
  if (void* p = std::malloc(size ? size : 1)) return p;
  endProgram();
}
void* operator new[](std::size_t size) { return ::operator new(size); }
void* operator new(std::size_t size, const std::nothrow_t&) noexcept { return std::malloc(size ? size : 1); }
void* operator new[](std::size_t size, const std::nothrow_t&) noexcept { return std::malloc(size ? size : 1); }
void operator delete(void* p) noexcept { std::free(p); }
void operator delete[](void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }
void operator delete[](void* p, std::size_t) noexcept { std::free(p); }
