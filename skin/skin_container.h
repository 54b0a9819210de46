#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "skin/skin.h"

namespace skin {

// The inflated skin: its description text and its pictures, named in
// `pictureNames` at the same index, in the container's order.  A handful
// of entries: looked up by a linear search.
struct SkinContainer {
  std::string description;
  std::vector<std::string> pictureNames;
  std::vector<Picture> pictures;
};

inline constexpr int kMaxPictureSide = 1024;

// Where `name` is in `names`; names.size() when it is not there.
std::size_t nameIndex(const std::vector<std::string>& names, std::string_view name);

// Checks the framing: magic, version, entry kinds, names, lengths, picture
// sizes, and that the entries fill the container exactly.
std::optional<SkinContainer> parseSkinContainer(std::span<const std::uint8_t> bytes);

}  // namespace skin
