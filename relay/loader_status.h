#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace relay {

// A process that Windows' loader could not bring up ends at once with an
// NTSTATUS as its exit code: what it means and what the user can do.
struct LoaderStatus {
  std::uint32_t code;
  std::wstring_view reason;
  std::wstring_view advice;
};

// The loader status that `exitCode` is, or nullptr for any other exit code.
const LoaderStatus* loaderStatus(std::uint32_t exitCode);

// "0xC0000135": how Windows writes these codes.
std::wstring hexCode(std::uint32_t code);

}  // namespace relay
