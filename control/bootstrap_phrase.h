#pragma once

#include <string>
#include <string_view>

#include "control/bootstrap_status.h"

// Tor's bootstrap phases in our words, and the tray tip that shows them.
namespace relay {

// Our phrase for Tor's TAG; a neutral one for a tag we do not know.
const wchar_t* phaseWords(std::string_view tag);

// "45%".
std::wstring percentText(int progress);

// "Quenvar 1.0：正在连接 Tor 网络 45%（正在下载中继信息）", within the tip's limit.
std::wstring bootstrapTip(const BootstrapStatus& status);

}  // namespace relay
