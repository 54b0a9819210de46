#include <gtest/gtest.h>

#include <set>
#include <string>

#include "helpers/helper_search.h"

namespace {

const std::wstring kFolder = L"C:\\Apps\\Quenvar\\";
const std::wstring kSelf = L"C:\\Apps\\Quenvar\\quenvar.exe";

class FakeFiles final : public relay::FileSystem {
 public:
  std::set<std::wstring> files;
  std::wstring self = kSelf;  // the program's file, maybe by another name too

  bool isFile(const std::wstring& path) override { return files.count(path) > 0; }
  bool sameFile(const std::wstring& a, const std::wstring& b) override {
    return a == b || (a == self && b == kSelf) || (b == self && a == kSelf);
  }
};

relay::ProgramPlace place(std::wstring searchPath) { return {kFolder, kSelf, std::move(searchPath)}; }

TEST(HelperSearch, ClientIsTheFileBesideTheProgramElseTheFirstOnTheSearchPath) {
  struct Case {
    const char* what;
    std::set<std::wstring> files;
    std::wstring self;
    std::wstring searchPath;
    std::optional<std::wstring> found;
  };
  const std::wstring beside = kFolder + L"tor.exe";
  const Case cases[] = {
      {"beside the program", {beside, kFolder + L"tor\\tor.exe", L"D:\\Tor\\tor.exe"}, kSelf, L"D:\\Tor", beside},
      {"in the bundle's folder beside the program", {kFolder + L"tor\\tor.exe", L"D:\\Tor\\tor.exe"}, kSelf,
       L"D:\\Tor", kFolder + L"tor\\tor.exe"},
      {"on the search path", {L"D:\\Tor\\tor.exe"}, kSelf, L"C:\\Windows;D:\\Tor", L"D:\\Tor\\tor.exe"},
      {"first on the path wins", {L"D:\\A\\tor.exe", L"D:\\B\\tor.exe"}, kSelf, L"D:\\B;D:\\A", L"D:\\B\\tor.exe"},
      {"quoted folder, trailing separator", {L"D:\\Tor Browser\\tor.exe"}, kSelf, L"\"D:\\Tor Browser\\\";", L"D:\\Tor Browser\\tor.exe"},
      {"network share", {L"\\\\srv\\tools\\tor.exe"}, kSelf, L"\\\\srv\\tools", L"\\\\srv\\tools\\tor.exe"},
      {"nowhere", {}, kSelf, L"C:\\Windows", std::nullopt},
      {"relative entries mean the current directory", {L".\\tor.exe", L"tor.exe", L"bin\\tor.exe"}, kSelf,
       L".;;bin;C:tools", std::nullopt},
      {"the program itself named tor.exe", {beside}, beside, L"", std::nullopt},
      {"the program itself, then a real one on the path", {beside, L"D:\\Tor\\tor.exe"}, beside, L"D:\\Tor",
       L"D:\\Tor\\tor.exe"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    FakeFiles files;
    files.files = c.files;
    files.self = c.self;
    EXPECT_EQ(relay::findClient(place(c.searchPath), files), c.found);
  }
}

TEST(HelperSearch, ScriptsComeFromTheProgramFolderOnly) {
  FakeFiles files;
  files.files = {kFolder + L"in.reg", L"D:\\Tor\\out.reg", L"out.reg"};
  EXPECT_EQ(relay::findScript(place(L"D:\\Tor"), L"in.reg", files), kFolder + L"in.reg");
  EXPECT_EQ(relay::findScript(place(L"D:\\Tor"), L"out.reg", files), std::nullopt);
  // A program folder that cannot be told is no reason to fall back on the current one.
  EXPECT_EQ(relay::findScript({L"", kSelf, L""}, L"out.reg", files), std::nullopt);
}

TEST(HelperSearch, TheUsersTorrcLiesBesideTheProgramElseInTheClientsFolder) {
  const struct {
    const char* what;
    std::set<std::wstring> files;
    std::optional<std::wstring> found;
  } cases[] = {
      {"beside the program", {kFolder + L"torrc", kFolder + L"tor\\torrc"}, kFolder + L"torrc"},
      {"in tor\\", {kFolder + L"tor\\torrc"}, kFolder + L"tor\\torrc"},
      {"only on the search path or in the current directory", {L"D:\\Tor\\torrc", L"torrc"}, std::nullopt},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    FakeFiles files;
    files.files = c.files;
    EXPECT_EQ(relay::findTorrc(place(L"D:\\Tor"), files), c.found);
  }
  FakeFiles files;
  files.files = {L"torrc"};
  EXPECT_EQ(relay::findTorrc({L"", kSelf, L""}, files), std::nullopt);
}

TEST(HelperSearch, TheClientsFolderIsItsPathUpToTheLastSeparator) {
  EXPECT_EQ(relay::folderOf(L"C:\\Apps\\%TEMP%\\tor\\tor.exe"), L"C:\\Apps\\%TEMP%\\tor\\");
  EXPECT_EQ(relay::folderOf(L"C:\\tor.exe"), L"C:\\");
  EXPECT_EQ(relay::folderOf(L"\\\\srv\\tools/tor.exe"), L"\\\\srv\\tools/");
  EXPECT_EQ(relay::folderOf(L"tor.exe"), L"");
}

TEST(HelperSearch, ScriptPathWithBlanksStaysOneArgument) {
  EXPECT_EQ(relay::importCommandLine(L"C:\\Program Files\\Quenvar\\in.reg"),
            L"reg.exe import \"C:\\Program Files\\Quenvar\\in.reg\"");
}

}  // namespace
