#include "client/loader_status.h"

#include "resources/texts.h"

namespace relay {
namespace {

constexpr LoaderStatus kStatuses[] = {
    {0xC0000135, texts::kLoaderDllMissing, texts::kPutWholeClientFolder},      // STATUS_DLL_NOT_FOUND
    {0xC0000139, texts::kLoaderDllWrongVersion, texts::kPutWholeClientFolder},  // STATUS_ENTRYPOINT_NOT_FOUND
    {0xC0000138, texts::kLoaderDllWrongVersion, texts::kPutWholeClientFolder},  // STATUS_ORDINAL_NOT_FOUND
    {0xC000007B, texts::kLoaderWrongKind, texts::kGetMatchingClient},           // STATUS_INVALID_IMAGE_FORMAT
    {0xC0000142, texts::kLoaderDllInitFailed, texts::kPutWholeClientFolder},   // STATUS_DLL_INIT_FAILED
};

}  // namespace

const LoaderStatus* loaderStatus(std::uint32_t exitCode) {
  for (const LoaderStatus& status : kStatuses) {
    if (status.code == exitCode) return &status;
  }
  return nullptr;
}

}  // namespace relay
