#include "client/client_presence.h"

#include <algorithm>
#include <optional>
#include <string>
#include <vector>

#include "client/process_name.h"

namespace relay {
namespace {

struct Row {
  std::uint32_t id;
  std::uint32_t parent;
  bool client;
  bool copy;  // runs this program's image
};

std::wstring_view fileName(const wchar_t* exeFile, std::size_t capacity) {
  std::wstring_view name(exeFile, std::find(exeFile, exeFile + capacity, L'\0') - exeFile);
  const std::size_t cut = name.find_last_of(L"\\:");
  return cut == std::wstring_view::npos ? name : name.substr(cut + 1);
}

bool sameName(std::wstring_view a, std::wstring_view b) {
  const auto upper = [](wchar_t c) { return c >= L'a' && c <= L'z' ? static_cast<wchar_t>(c - L'a' + L'A') : c; };
  return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [&](wchar_t x, wchar_t y) {
           return upper(x) == upper(y);
         });
}

// The list in one walk; none when it cannot be taken.
std::optional<std::vector<Row>> rowsOf(ProcessList& processes, const ThisProgram& self) {
  if (!processes.takeSnapshot()) return std::nullopt;
  std::vector<Row> rows;
  ProcessList::Entry entry;
  for (bool more = processes.first(entry); more; more = processes.next(entry)) {
    if (entry.exeFile == nullptr) continue;
    rows.push_back({entry.processId, entry.parentId, isClientImage(entry.exeFile, entry.capacity),
                    !self.image.empty() && sameName(fileName(entry.exeFile, entry.capacity), self.image)});
  }
  processes.releaseSnapshot();
  return rows;
}

bool leftover(const Row& row, const std::vector<Row>& rows, const ThisProgram& self) {
  if (!row.client || row.id == self.processId) return false;
  const bool anotherCopys = row.parent != self.processId &&
                            std::any_of(rows.begin(), rows.end(), [&](const Row& r) { return r.copy && r.id == row.parent; });
  return !anotherCopys;
}

}  // namespace

bool leftoverClientRunning(ProcessList& processes, const ThisProgram& self) {
  const auto rows = rowsOf(processes, self);
  return rows && std::any_of(rows->begin(), rows->end(), [&](const Row& r) { return leftover(r, *rows, self); });
}

bool processIsLeftoverClient(ProcessList& processes, std::uint32_t processId, const ThisProgram& self) {
  const auto rows = rowsOf(processes, self);
  return rows && std::any_of(rows->begin(), rows->end(),
                             [&](const Row& r) { return r.id == processId && leftover(r, *rows, self); });
}

SweepResult endLeftoverClients(ProcessList& processes, const ThisProgram& self) {
  SweepResult result;
  const auto rows = rowsOf(processes, self);
  if (!rows) {
    result.listed = false;
    return result;
  }
  for (const Row& row : *rows) {
    if (leftover(row, *rows, self) && !processes.terminate(row.id)) ++result.notEnded;
  }
  return result;
}

}  // namespace relay
