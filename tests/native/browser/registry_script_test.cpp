#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "browser/registry_script.h"

namespace {

std::vector<std::uint8_t> bytes(const std::string& s) { return {s.begin(), s.end()}; }

std::vector<std::uint8_t> utf16(const std::string& s) {
  std::vector<std::uint8_t> b{0xFF, 0xFE};
  for (char c : s) b.insert(b.end(), {static_cast<std::uint8_t>(c), 0});
  return b;
}

std::vector<std::uint8_t> unmarked(std::vector<std::uint8_t> b) { return {b.begin() + 2, b.end()}; }

TEST(RegistryScript, TellsAScriptFromAnythingElse) {
  const struct {
    const char* what;
    std::vector<std::uint8_t> head;
    bool script;
  } cases[] = {
      {"version 5, 8-bit", bytes("Windows Registry Editor Version 5.00\r\n\r\n[HKEY_CURRENT_USER\\x]"), true},
      {"version 5, UTF-16 as the editor saves it", utf16("Windows Registry Editor Version 5.00\r\n"), true},
      {"UTF-8 mark", bytes("\xEF\xBB\xBFWindows Registry Editor Version 5.00\n"), true},
      {"REGEDIT4", bytes("REGEDIT4\r\n"), true},
      {"blank lines first", bytes("\r\n\r\n  REGEDIT4\r\n"), true},
      {"header alone", bytes("REGEDIT4"), true},
      {"empty", {}, false},
      {"text", bytes("hello, this is not a script\r\n"), false},
      {"an exe", bytes("MZ\x90\x00\x03\x00\x00\x00"), false},
      {"header cut short", bytes("Windows Registry Editor Vers"), false},
      {"header with more on its line", bytes("REGEDIT45\r\n"), false},
      {"UTF-16 without its mark", unmarked(utf16("REGEDIT4\r\n")), false},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(relay::looksLikeRegistryScript(c.head.data(), c.head.size()), c.script) << c.what;
  }
}

}  // namespace
