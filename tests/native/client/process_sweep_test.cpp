#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "client/process_sweep.h"

namespace {

constexpr std::uint32_t kSelf = 99;

// A process table with the bookkeeping of a real snapshot.
class FakeProcessList final : public relay::ProcessList {
 public:
  struct Process {
    std::uint32_t id;
    std::wstring exe;
  };

  std::vector<Process> processes;
  bool functionsPresent = true;
  int snapshotsOpen = 0;
  int snapshotsTaken = 0;
  std::vector<std::uint32_t> terminated;
  std::vector<std::uint32_t> refusing;  // cannot be ended

  bool takeSnapshot() override {
    if (!functionsPresent) return false;
    ++snapshotsOpen;
    ++snapshotsTaken;
    return true;
  }
  bool first(Entry& entry) override {
    EXPECT_EQ(snapshotsOpen, 1);
    position_ = 0;
    return fill(entry);
  }
  bool next(Entry& entry) override {
    EXPECT_EQ(snapshotsOpen, 1);
    ++position_;
    return fill(entry);
  }
  void releaseSnapshot() override { --snapshotsOpen; }
  bool terminate(std::uint32_t id) override {
    if (std::find(refusing.begin(), refusing.end(), id) != refusing.end()) return false;
    terminated.push_back(id);
    return true;
  }

 private:
  bool fill(Entry& entry) {
    if (position_ >= processes.size()) return false;
    entry.processId = processes[position_].id;
    entry.exeFile = processes[position_].exe.c_str();
    entry.capacity = 260;
    return true;
  }
  std::size_t position_ = 0;
};

TEST(ProcessSweep, EndsEveryClientProcessWhoeverStartedIt) {
  FakeProcessList list;
  list.processes = {{4, L"[System Process]"}, {10, L"C:\\tor\\tor.exe"}, {11, L"explorer.exe"},
                    {12, L"TOR.EXE"},         {13, L"tor2.exe"},        {14, L"D:\\other\\Tor.exe"}};
  relay::endClientProcesses(list, kSelf);
  EXPECT_EQ(list.terminated, (std::vector<std::uint32_t>{10, 12, 14}));
  EXPECT_EQ(list.snapshotsOpen, 0);
}

TEST(ProcessSweep, WalksToTheLastEntry) {
  FakeProcessList list;
  list.processes = {{1, L"a.exe"}, {2, L"b.exe"}, {3, L"tor.exe"}};
  relay::endClientProcesses(list, kSelf);
  EXPECT_EQ(list.terminated, (std::vector<std::uint32_t>{3}));
}

TEST(ProcessSweep, EmptyListStillReleasesTheSnapshot) {
  FakeProcessList list;
  relay::endClientProcesses(list, kSelf);
  EXPECT_TRUE(list.terminated.empty());
  EXPECT_EQ(list.snapshotsTaken, 1);
  EXPECT_EQ(list.snapshotsOpen, 0);
}

TEST(ProcessSweep, WithoutTheListTheSweepSaysSo) {
  FakeProcessList list;
  list.functionsPresent = false;
  list.processes = {{10, L"tor.exe"}};
  const relay::SweepResult result = relay::endClientProcesses(list, kSelf);
  EXPECT_FALSE(result.listed);
  EXPECT_TRUE(list.terminated.empty());
  EXPECT_EQ(list.snapshotsOpen, 0);
}

TEST(ProcessSweep, NeverEndsItselfAndCountsTheClientsItCouldNotEnd) {
  FakeProcessList list;
  list.processes = {{10, L"tor.exe"}, {kSelf, L"C:\\Apps\\tor.exe"}, {12, L"TOR.EXE"}, {13, L"tor.exe"}};
  list.refusing = {12};
  const relay::SweepResult result = relay::endClientProcesses(list, kSelf);
  EXPECT_TRUE(result.listed);
  EXPECT_EQ(result.notEnded, 1);
  EXPECT_EQ(list.terminated, (std::vector<std::uint32_t>{10, 13})) << "the walk goes on past a refusal";
}

}  // namespace
