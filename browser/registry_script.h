#pragma once

#include <cstddef>
#include <cstdint>

namespace relay {

// How many bytes of a file the check below needs at most.
inline constexpr std::size_t kScriptHeadBytes = 96;

// True when the file's first bytes are a registry script's header, in the
// registry editor's UTF-16 form or its 8-bit forms (with or without a UTF-8
// byte-order mark); blank lines before it are allowed.
bool looksLikeRegistryScript(const std::uint8_t* head, std::size_t size);

}  // namespace relay
