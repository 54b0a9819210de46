#pragma once

#include <string>
#include <string_view>

#include "control/bootstrap_status.h"
#include "control/way_plan.h"

// Tor's bootstrap phases in our words, and the tray tip that shows them.
namespace relay {

// Our phrase for Tor's TAG; a neutral one for a tag we do not know.
const wchar_t* phaseWords(std::string_view tag);

// "45%".
std::wstring percentText(int progress);

// "Quenvar 1.0：正在连接 Tor 网络 45%（正在下载中继信息）", within the tip's limit;
// on a bridge way, "Quenvar 1.0：直连被阻断，正在通过内置网桥（snowflake，2/4）连接 35%".
std::wstring bootstrapTip(const BootstrapStatus& status, const WayPlan* ways = nullptr);

// The tip while on: the caption, and the bridge way when the relay goes through one.
std::wstring onTip(Way way);

}  // namespace relay
