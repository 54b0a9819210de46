#pragma once

// The program's own values for each user live under this key of the
// current user's registry.
namespace relay {

inline constexpr const wchar_t* kProgramKey = L"Software\\Quenvar";

}  // namespace relay
