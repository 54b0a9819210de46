#pragma once

#include <cstdint>

namespace relay {

// A process that Windows' loader could not bring up ends at once with an
// NTSTATUS as its exit code: what it means and what the user can do.
struct LoaderStatus {
  std::uint32_t code;
  const wchar_t* reason;
  const wchar_t* advice;
};

// The loader status that `exitCode` is, or nullptr for any other exit code.
const LoaderStatus* loaderStatus(std::uint32_t exitCode);

}  // namespace relay
