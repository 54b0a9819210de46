#pragma once

#include <optional>
#include <string>

#include "helpers/program_files_win.h"
#include "ways/ways_role.h"

namespace relay {

// The bundle's pt_config.json beside the client, its transports' programs
// looked for, and the way that worked kept in the user's registry.
class SystemWays final : public Ways {
 public:
  std::optional<BundleOffer> bundleBeside(const std::wstring& clientPath) override;
  std::optional<Way> rememberedWay() override;
  void rememberWay(Way way) override;

 private:
  SystemFileSystem files_;
};

}  // namespace relay
