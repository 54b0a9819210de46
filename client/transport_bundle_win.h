#pragma once

#include <optional>
#include <string>

#include "client/transport_bundle.h"
#include "helpers/helper_search.h"

namespace relay {

// The bundle beside the program's own client at `clientPath`, its
// transports' programs looked for; none where there is no bundle or its
// pt_config.json cannot be read.
std::optional<BundleOffer> bundleBeside(const std::wstring& clientPath, FileSystem& files);

// The way in that reached the network last time, kept per user.
std::optional<Way> rememberedWay();
void rememberWay(Way way);

}  // namespace relay
