#include <gtest/gtest.h>

#include "relay/program_paths.h"

namespace {

TEST(ProgramPaths, FileBesideTheProgramIsTakenByItsFullPath) {
  EXPECT_EQ(relay::besideProgram(L"C:\\Apps\\Quenvar\\", L"tor.exe", true), L"C:\\Apps\\Quenvar\\tor.exe");
  EXPECT_EQ(relay::besideProgram(L"C:\\Apps\\Quenvar", L"in.reg", true), L"C:\\Apps\\Quenvar\\in.reg");
}

TEST(ProgramPaths, MissingFileIsLeftToTheUsualSearch) {
  EXPECT_EQ(relay::besideProgram(L"C:\\Apps\\Quenvar\\", L"tor.exe", false), L"tor.exe");
  EXPECT_EQ(relay::besideProgram(L"", L"out.reg", true), L"out.reg");
}

TEST(ProgramPaths, ScriptPathWithBlanksStaysOneArgument) {
  EXPECT_EQ(relay::silentImportCommandLine(L"C:\\Program Files\\Quenvar\\in.reg"),
            L"regedit.exe /s \"C:\\Program Files\\Quenvar\\in.reg\"");
  EXPECT_EQ(relay::silentImportCommandLine(L"out.reg"), L"regedit.exe /s \"out.reg\"");
}

}  // namespace
