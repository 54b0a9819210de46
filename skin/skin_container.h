#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <span>
#include <string>

#include "skin/skin.h"

namespace skin {

// The inflated skin: its description text and its pictures by name.
struct SkinContainer {
  std::string description;
  std::map<std::string, Picture, std::less<>> pictures;
};

inline constexpr int kMaxPictureSide = 1024;

// Checks the framing: magic, version, entry kinds, names, lengths, picture
// sizes, and that the entries fill the container exactly.
std::optional<SkinContainer> parseSkinContainer(std::span<const std::uint8_t> bytes);

}  // namespace skin
