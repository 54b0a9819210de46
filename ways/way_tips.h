#pragma once

#include <string>

#include "control/bootstrap_status.h"
#include "ways/way_plan.h"

// The tray tip while the start follows Tor, and once on, which way it took.
namespace relay {

// "Quenvar 1.0：正在连接 Tor 网络 45%（正在下载中继信息）", within the tip's limit;
// on a bridge way, "Quenvar 1.0：直连被阻断，正在通过内置网桥（snowflake，2/4）连接 35%".
std::wstring bootstrapTip(const BootstrapStatus& status, const WayPlan* ways = nullptr);

// The tip while on: the caption, and the bridge way when the relay goes through one.
std::wstring onTip(Way way);

}  // namespace relay
