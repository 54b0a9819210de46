#pragma once

#include <string>
#include <string_view>

#include "control/bootstrap_status.h"

// Tor's bootstrap phases in our words.
namespace relay {

// Our phrase for Tor's TAG; a neutral one for a tag we do not know.
const wchar_t* phaseWords(std::string_view tag);

// "45%".
std::wstring percentText(int progress);

}  // namespace relay
