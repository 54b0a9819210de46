#include <windows.h>

#include <cstdlib>
#include <new>

// The program throws and catches nothing (it is built without exceptions), so
// the library's error paths can only end it. Its own versions of them build
// exception objects and pull in the unwinder, the exception classes with
// their strings and the terminate machinery: about a third of the exe.

namespace {

[[noreturn]] void endProgram() { std::abort(); }

// Blocks this big come straight from the system and go back to it when freed:
// the C heap keeps what it once held committed, and loading the skin passes
// about a megabyte through it. Only the GUI thread allocates.
constexpr std::size_t kLargeBlock = 64 * 1024;
void* largeBlocks[16] = {};

void* allocate(std::size_t size) {
  if (size >= kLargeBlock) {
    for (void*& slot : largeBlocks) {
      if (slot != nullptr) continue;
      slot = VirtualAlloc(nullptr, size, MEM_COMMIT | MEM_RESERVE, PAGE_READWRITE);
      if (slot != nullptr) return slot;
      break;
    }
  }
  return std::malloc(size ? size : 1);
}

void release(void* p) {
  if (p == nullptr) return;
  for (void*& slot : largeBlocks) {
    if (slot == p) {
      VirtualFree(p, 0, MEM_RELEASE);
      slot = nullptr;
      return;
    }
  }
  std::free(p);
}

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

// Running out of memory ends the program, as a throw would.
void* operator new(std::size_t size) {
  if (void* p = allocate(size)) return p;
  endProgram();
}
void* operator new[](std::size_t size) { return ::operator new(size); }
void* operator new(std::size_t size, const std::nothrow_t&) noexcept { return allocate(size); }
void* operator new[](std::size_t size, const std::nothrow_t&) noexcept { return allocate(size); }
void operator delete(void* p) noexcept { release(p); }
void operator delete[](void* p) noexcept { release(p); }
void operator delete(void* p, std::size_t) noexcept { release(p); }
void operator delete[](void* p, std::size_t) noexcept { release(p); }
