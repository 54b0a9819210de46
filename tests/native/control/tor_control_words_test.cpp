#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "control/tor_control_words.h"

namespace {

TEST(ControlWords, QuotedStringsLoseTheirEscapes) {
  const struct {
    std::string quoted;
    std::optional<std::string> value;
    std::string rest;
  } cases[] = {
      {"\"plain\" rest", "plain", " rest"},
      {"\"\"", "", ""},
      {R"("C:\\Tor\\cookie")", "C:\\Tor\\cookie", ""},
      {R"("say \"hi\"")", "say \"hi\"", ""},
      {R"("a\nb\rc\td")", "a\nb\rc\td", ""},
      {R"("\101\60\0x")", std::string("A0\0x", 4), ""},
      {R"("\303\251")", "\xC3\xA9", ""},   // UTF-8 bytes, written as octal
      {R"("it\'s")", "it's", ""},
      {R"("\400")", std::nullopt, ""},     // no byte
      {"\"unended", std::nullopt, ""},
      {"\"ends in escape\\", std::nullopt, ""},
      {"bare", std::nullopt, ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.quoted);
    std::string_view text = c.quoted;
    EXPECT_EQ(relay::takeQuoted(text), c.value);
    if (c.value) {
      EXPECT_EQ(text, c.rest);
    }
  }
}

TEST(ControlWords, WordsAndKeywordsInAnyOrder) {
  const auto words = relay::controlWords(
      "NOTICE  BOOTSTRAP SUMMARY=\"Loading relay descriptors\" PROGRESS=50 TAG=loading_descriptors EMPTY= "
      "HOSTADDR=\"127.0.0.1:6001\"");
  ASSERT_TRUE(words);
  ASSERT_EQ(words->size(), 7u);
  EXPECT_EQ((*words)[0].key, "NOTICE");
  EXPECT_FALSE((*words)[0].hasValue);
  EXPECT_EQ((*words)[1].key, "BOOTSTRAP");
  EXPECT_EQ(*relay::wordValue(*words, "PROGRESS"), "50");
  EXPECT_EQ(*relay::wordValue(*words, "SUMMARY"), "Loading relay descriptors");
  EXPECT_EQ(*relay::wordValue(*words, "HOSTADDR"), "127.0.0.1:6001");
  EXPECT_EQ(*relay::wordValue(*words, "EMPTY"), "");
  EXPECT_EQ(relay::wordValue(*words, "NOTICE"), nullptr) << "a plain word has no value";
  EXPECT_EQ(relay::wordValue(*words, "WARNING"), nullptr);
}

TEST(ControlWords, StrayQuotesMakeTheLineUnreadable) {
  for (const char* text : {"A=\"x\"y", "A=x\"y\"", "A\"x\"", "A=\"unended"}) {
    SCOPED_TRACE(text);
    EXPECT_FALSE(relay::controlWords(text));
  }
  EXPECT_TRUE(relay::controlWords("") && relay::controlWords("")->empty());
}

}  // namespace
