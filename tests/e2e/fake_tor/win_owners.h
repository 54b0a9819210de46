// Owners of the stand-in's handles, sockets and system memory, the lock its threads share,
// and starting a thread that owns its own work.
#pragma once

#include <winsock2.h>
#include <windows.h>

#include <memory>
#include <utility>

namespace fake_tor {

class UniqueHandle {
 public:
  explicit UniqueHandle(HANDLE handle = nullptr) : handle_(handle == INVALID_HANDLE_VALUE ? nullptr : handle) {}
  ~UniqueHandle() {
    if (handle_) CloseHandle(handle_);
  }
  UniqueHandle(const UniqueHandle&) = delete;
  UniqueHandle& operator=(const UniqueHandle&) = delete;
  HANDLE get() const { return handle_; }
  explicit operator bool() const { return handle_ != nullptr; }

 private:
  HANDLE handle_;
};

class UniqueSocket {
 public:
  explicit UniqueSocket(SOCKET socket = INVALID_SOCKET) : socket_(socket) {}
  ~UniqueSocket() {
    if (socket_ != INVALID_SOCKET) closesocket(socket_);
  }
  UniqueSocket(const UniqueSocket&) = delete;
  UniqueSocket& operator=(const UniqueSocket&) = delete;
  SOCKET get() const { return socket_; }
  explicit operator bool() const { return socket_ != INVALID_SOCKET; }

 private:
  SOCKET socket_;
};

// Memory the system allocated with LocalAlloc for us.
template <class T>
class LocalMemory {
 public:
  explicit LocalMemory(T* memory) : memory_(memory) {}
  ~LocalMemory() {
    if (memory_) LocalFree(memory_);
  }
  LocalMemory(const LocalMemory&) = delete;
  LocalMemory& operator=(const LocalMemory&) = delete;
  T* get() const { return memory_; }
  explicit operator bool() const { return memory_ != nullptr; }

 private:
  T* memory_;
};

class Lock {
 public:
  Lock() { InitializeCriticalSection(&section_); }
  ~Lock() { DeleteCriticalSection(&section_); }
  Lock(const Lock&) = delete;
  Lock& operator=(const Lock&) = delete;

 private:
  friend class Locked;
  CRITICAL_SECTION section_;
};

class Locked {
 public:
  explicit Locked(Lock& lock) : lock_(lock) { EnterCriticalSection(&lock_.section_); }
  ~Locked() { LeaveCriticalSection(&lock_.section_); }
  Locked(const Locked&) = delete;
  Locked& operator=(const Locked&) = delete;

 private:
  Lock& lock_;
};

template <class Body>
DWORD WINAPI run_owned_body(void* raw) {
  const std::unique_ptr<Body> body(static_cast<Body*>(raw));
  (*body)();
  return 0;
}

// Runs body on a thread of its own, which owns it; false when no thread could
// be started. The process's end ends the thread.
template <class Body>
bool run_on_thread(Body body) {
  auto owned = std::make_unique<Body>(std::move(body));
  const UniqueHandle thread(CreateThread(nullptr, 0, run_owned_body<Body>, owned.get(), 0, nullptr));
  if (!thread) return false;
  owned.release();
  return true;
}

}  // namespace fake_tor
