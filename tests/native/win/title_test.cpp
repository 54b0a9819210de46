#include <gtest/gtest.h>

#include <string>

#include "win/title.h"

namespace {

void asciiLower(wchar_t* text, std::size_t length) {
  for (std::size_t i = 0; i < length; ++i) {
    if (text[i] >= L'A' && text[i] <= L'Z') text[i] = wchar_t(text[i] - L'A' + L'a');
  }
}

struct TitleCase {
  const wchar_t* path;
  const wchar_t* title;
};

class TitleTest : public ::testing::TestWithParam<TitleCase> {};

TEST_P(TitleTest, FileNameCutBeforeItsFirstDot) {
  EXPECT_EQ(win::applicationTitle(GetParam().path, &asciiLower), GetParam().title);
}

INSTANTIATE_TEST_SUITE_P(
    Paths, TitleTest,
    ::testing::Values(TitleCase{L"C:\\Program Files\\Quenvar\\quenvar.exe", L"quenvar"},
                      TitleCase{L"C:\\x\\MY.TOOL.EXE", L"My"}, TitleCase{L"C:\\x\\QUENVAR.EXE", L"Quenvar"},
                      TitleCase{L"C:\\some.dir\\app", L"app"}, TitleCase{L"C:\\x\\.hidden.exe", L""},
                      TitleCase{L"C:\\x\\A.exe", L"A"}, TitleCase{L"noslash.EXE", L"noslash"},
                      // Only backslashes separate folders here.
                      TitleCase{L"C:/dir/Tool.exe", L"C:/dir/tool"}));

}  // namespace
