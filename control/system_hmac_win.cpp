/*
 * Computes HMAC-SHA256 and random bytes with CNG functions looked up by name in bcrypt.dll, which
 * the constructor loads from the system folder. Each compute opens an HMAC provider, creates a
 * hash keyed with key, hashes message, finishes into mac and then releases both handles. A missing
 * function or a failing status gives false.
 */
#include "control/system_hmac_win.h"

#include <windows.h>
#include <bcrypt.h>

#include "win/system_win.h"

namespace relay {
namespace {

using OpenProvider = decltype(&::BCryptOpenAlgorithmProvider);
using CloseProvider = decltype(&::BCryptCloseAlgorithmProvider);
using CreateHash = decltype(&::BCryptCreateHash);
using HashData = decltype(&::BCryptHashData);
using FinishHash = decltype(&::BCryptFinishHash);
using DestroyHash = decltype(&::BCryptDestroyHash);
using GenRandom = decltype(&::BCryptGenRandom);

// NTSTATUS success and informational codes are non-negative, as NT_SUCCESS tests.
bool succeeded(NTSTATUS status) { return status >= 0; }

}  // namespace

SystemHmacSha256::SystemHmacSha256() : library_(win::loadSystemLibrary(L"bcrypt.dll")) {}

bool SystemHmacSha256::compute(std::span<const std::uint8_t> key, std::span<const std::uint8_t> message, Hash& mac) {
  const HMODULE dll = library_.get();
  const auto open = win::lateBound<OpenProvider>(dll, "BCryptOpenAlgorithmProvider");
  const auto closeProvider = win::lateBound<CloseProvider>(dll, "BCryptCloseAlgorithmProvider");
  const auto create = win::lateBound<CreateHash>(dll, "BCryptCreateHash");
  const auto add = win::lateBound<HashData>(dll, "BCryptHashData");
  const auto finish = win::lateBound<FinishHash>(dll, "BCryptFinishHash");
  const auto destroy = win::lateBound<DestroyHash>(dll, "BCryptDestroyHash");
  // All six are resolved before anything is opened, so this early return leaves no handle to
  // release.
  if (!open || !closeProvider || !create || !add || !finish || !destroy) return false;
  BCRYPT_ALG_HANDLE algorithm = nullptr;
  if (!succeeded(open(&algorithm, BCRYPT_SHA256_ALGORITHM, nullptr, BCRYPT_ALG_HANDLE_HMAC_FLAG))) return false;
  BCRYPT_HASH_HANDLE hash = nullptr;
  // CNG takes non-const PUCHAR, hence the casts.
  bool done = succeeded(create(algorithm, &hash, nullptr, 0, const_cast<PUCHAR>(key.data()),
                               static_cast<ULONG>(key.size()), 0));
  // Each step runs only if all before it succeeded.
  done = done && succeeded(add(hash, const_cast<PUCHAR>(message.data()), static_cast<ULONG>(message.size()), 0));
  done = done && succeeded(finish(hash, mac.data(), static_cast<ULONG>(mac.size()), 0));
  // The hash is destroyed before its provider is closed; a failed create leaves it null.
  if (hash != nullptr) destroy(hash);
  closeProvider(algorithm, 0);
  return done;
}

bool SystemHmacSha256::random(std::span<std::uint8_t> bytes) {
  const auto generate = win::lateBound<GenRandom>(library_.get(), "BCryptGenRandom");
  // A null algorithm with BCRYPT_USE_SYSTEM_PREFERRED_RNG draws from the system generator without
  // opening a provider.
  return generate != nullptr && succeeded(generate(nullptr, bytes.data(), static_cast<ULONG>(bytes.size()),
                                                   BCRYPT_USE_SYSTEM_PREFERRED_RNG));
}

}  // namespace relay
