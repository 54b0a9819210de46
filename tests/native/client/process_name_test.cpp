#include <gtest/gtest.h>

#include <string>

#include "client/process_name.h"

namespace {

struct NameCase {
  const wchar_t* exeFile;
  bool isClient;
};

class ProcessNameTest : public ::testing::TestWithParam<NameCase> {};

TEST_P(ProcessNameTest, MatchesOnlyTheClientsImageName) {
  const std::wstring name = GetParam().exeFile;
  EXPECT_EQ(relay::isClientImage(name.c_str(), name.size() + 1), GetParam().isClient) << name.size();
}

INSTANTIATE_TEST_SUITE_P(
    Names, ProcessNameTest,
    ::testing::Values(NameCase{L"tor.exe", true}, NameCase{L"TOR.EXE", true}, NameCase{L"Tor.Exe", true},
                      NameCase{L"C:\\Program Files\\Tor\\tor.exe", true}, NameCase{L"C:tor.exe", true},
                      NameCase{L"\\\\server\\share\\TOR.exe", true}, NameCase{L"C:\\dir.tor\\tor.exe", true},
                      NameCase{L"tor.exe.bak", false}, NameCase{L"tor2.exe", false}, NameCase{L"tor", false},
                      NameCase{L"xtor.exe", false}, NameCase{L"C:\\tor.exe\\other.exe", false},
                      NameCase{L"tor.exe\\", false}, NameCase{L"", false}, NameCase{L" tor.exe", false},
                      // Only a-z are upper-cased: a dotless i or a fullwidth letter is no match.
                      NameCase{L"t\u00f6r.exe", false}, NameCase{L"\uff54or.exe", false}));

TEST(ProcessNameLimits, StopsAtTheEndOfAnUnterminatedBuffer) {
  // 260 characters and no terminator: the name is read up to the buffer's end.
  std::wstring buffer(253, L'x');
  buffer += L"\\tor.exe";
  ASSERT_EQ(buffer.size(), 261u);
  EXPECT_TRUE(relay::isClientImage(buffer.data() + 1, 260));
  // The same buffer cut one short loses the name's last letter.
  EXPECT_FALSE(relay::isClientImage(buffer.data() + 1, 259));
}

TEST(ProcessNameLimits, StopsAtTheFirstZero) {
  const wchar_t name[] = L"tor.exe\0garbage";
  EXPECT_TRUE(relay::isClientImage(name, sizeof name / sizeof name[0]));
  const wchar_t cut[] = L"TOR.EX\0E";
  EXPECT_FALSE(relay::isClientImage(cut, sizeof cut / sizeof cut[0]));
}

}  // namespace
