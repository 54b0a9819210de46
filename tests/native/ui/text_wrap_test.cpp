#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ui/text_wrap.h"

namespace {

// Every character 1 unit wide, Chinese ones 2, like a fixed-pitch font.
int measure(std::wstring_view text) {
  int width = 0;
  for (wchar_t c : text) width += c >= 0x2E80 ? 2 : 1;
  return width;
}

using Lines = std::vector<std::wstring>;

struct WrapCase {
  const char* name;
  const wchar_t* text;
  int width;
  Lines lines;
};

class TextWrapTest : public ::testing::TestWithParam<WrapCase> {};

TEST_P(TextWrapTest, Wraps) { EXPECT_EQ(ui::wrapText(GetParam().text, GetParam().width, measure), GetParam().lines); }

INSTANTIATE_TEST_SUITE_P(
    Cases, TextWrapTest,
    ::testing::Values(
        WrapCase{"fits", L"short text", 20, {L"short text"}},
        WrapCase{"at_blank", L"one two three", 8, {L"one two", L"three"}},
        WrapCase{"blanks_hang", L"one   two", 4, {L"one", L"two"}},
        WrapCase{"leading_blanks_stay", L"    Url:x", 20, {L"    Url:x"}},
        WrapCase{"long_word_broken", L"abcdefghij", 4, {L"abcd", L"efgh", L"ij"}},
        WrapCase{"between_ideographs", L"使用说明使用说明", 8, {L"使用说明", L"使用说明"}},
        WrapCase{"no_comma_at_line_start", L"由于使用了Tor内核，使用", 18, {L"由于使用了Tor内", L"核，使用"}},
        WrapCase{"latin_run_in_chinese_kept", L"先运行kelvane.exe，然后", 13, {L"先运行", L"kelvane.exe，", L"然后"}},
        WrapCase{"paragraphs_and_empty_line", L"ab\r\n\r\ncd", 10, {L"ab", L"", L"cd"}},
        WrapCase{"ideographic_spaces_open_paragraph", L"\u3000\u3000先运行", 10, {L"\u3000\u3000先运行"}},
        WrapCase{"narrower_than_one_char", L"使用", 1, {L"使", L"用"}}),
    [](const auto& param) { return std::string(param.param.name); });

TEST(TextWrap, NoLineIsWiderThanTheLimit) {
  const std::wstring text =
      L"\u3000\u3000先运行kelvane.exe，然后打开您的浏览器即可以无限制地访问互联网的内容。由于使用了Tor内核，"
      L"使用自动代理的时候系统会自动设置浏览器通过127.0.0.1:9050代理服务器上网。";
  for (int width : {7, 20, 41, 100}) {
    std::wstring joined;
    for (const auto& line : ui::wrapText(text, width, measure)) {
      EXPECT_LE(measure(line), width) << width;
      joined += line;
    }
    EXPECT_EQ(joined, text) << "nothing lost or added at width " << width;
  }
}

}  // namespace
