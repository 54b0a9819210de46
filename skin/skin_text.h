#pragma once

#include <cstddef>
#include <string_view>

// The skin's small text rules, shared by its container and its description.
namespace skin {

// Blanks and tabs off both ends.
std::string_view trim(std::string_view s);

// A name of pictures, sections and keys: a-z, 0-9, '.', '_', '-', not empty,
// at most `maxLength` characters.
bool isValidName(std::string_view name, std::size_t maxLength);

}  // namespace skin
