#pragma once

#include <optional>
#include <string>

#include "ways/transport_bundle.h"

namespace relay {

// The ways into the Tor network beyond the client's own: the bundle's
// bridges beside the launched client, and the way that worked last time.
class Ways {
 public:
  // The ways in that Tor's bundle beside this client offers; none without
  // a bundle there.
  virtual std::optional<BundleOffer> bundleBeside(const std::wstring& clientPath) = 0;
  // The way in that reached the network last time, kept per user.
  virtual std::optional<Way> rememberedWay() = 0;
  virtual void rememberWay(Way way) = 0;

 protected:
  ~Ways() = default;
};

}  // namespace relay
