#include "skin/skin_ini.h"

#include <gtest/gtest.h>

#include <string>

namespace {

struct ParseCase {
  const char* what;
  std::string text;
  bool valid;
};

TEST(SkinIni, WhatParses) {
  const ParseCase cases[] = {
      {"empty", "", true},
      {"one key", "[a]\nk=v\n", true},
      {"comments, blanks, CRLF, no final newline", "; c\r\n\r\n[a]\r\n  k = v  \r\n\n[b]\nk=", true},
      {"key before any section", "k=v\n[a]\n", false},
      {"line without '='", "[a]\nkv\n", false},
      {"unclosed section", "[a\nk=v\n", false},
      {"empty section name", "[]\n", false},
      {"upper case name", "[A]\n", false},
      {"space in a name", "[a b]\nk=v\n", false},
      {"empty key", "[a]\n=v\n", false},
      {"duplicate key", "[a]\nk=1\nk=2\n", false},
      {"duplicate section", "[a]\nk=1\n[a]\nj=2\n", false},
      {"control byte", std::string("[a]\nk=\x01\n"), false},
      {"NUL byte", std::string("[a]\nk=v\0w\n", 10), false},
      {"non-ASCII byte", "[a]\nk=\xC3\xA4\n", false},
      {"hash comment", "# c\n[a]\n", false},
      {"value too long", "[a]\nk=" + std::string(257, 'x') + "\n", false},
      {"text too long", "[a]\n" + std::string(70000, ';'), false},
  };
  for (const auto& c : cases) EXPECT_EQ(skin::SkinIni::parse(c.text).has_value(), c.valid) << c.what;
}

TEST(SkinIni, TakesValuesBySectionAndKey) {
  auto ini = skin::SkinIni::parse("[a]\nk = one, two \nj=\n[b]\nk=three\n");
  ASSERT_TRUE(ini.has_value());
  EXPECT_TRUE(ini->hasSection("a"));
  EXPECT_FALSE(ini->hasSection("c"));
  EXPECT_EQ(ini->take("a", "k"), "one, two");
  EXPECT_EQ(ini->take("b", "k"), "three");
  EXPECT_EQ(ini->take("a", "j"), "");
  EXPECT_EQ(ini->take("a", "x"), std::nullopt);
  EXPECT_EQ(ini->take("c", "k"), std::nullopt);
  EXPECT_EQ(ini->take("a", ""), std::nullopt) << "the section line is no key";
}

struct TakenCase {
  const char* what;
  const char* text;
  bool allTaken;
};

TEST(SkinIni, EverythingMustBeAskedFor) {
  const TakenCase cases[] = {
      {"all taken", "[a]\nk=1\n[b]\nk=2\n", true},
      {"a key left", "[a]\nk=1\nj=2\n[b]\nk=2\n", false},
      {"an empty section left", "[a]\nk=1\n[b]\nk=2\n[c]\n", false},
  };
  for (const auto& c : cases) {
    auto ini = skin::SkinIni::parse(c.text);
    ASSERT_TRUE(ini.has_value()) << c.what;
    ini->take("a", "k");
    ini->take("b", "k");
    EXPECT_EQ(ini->allTaken(), c.allTaken) << c.what;
  }
}

}  // namespace
