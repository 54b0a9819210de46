#include "ui/text_wrap.h"

#include "ui/message_layout.h"

namespace ui {
namespace {

bool isIdeographic(wchar_t c) {
  return (c >= 0x2E80 && c <= 0x9FFF) || (c >= 0xF900 && c <= 0xFAFF) || (c >= 0xFF00 && c <= 0xFFEF);
}

// Marks that must not start a line.
bool closes(wchar_t c) {
  static constexpr std::wstring_view kClosing = L"，。、；：！？）」』》〉】〕”’…,.;:!?)]}%";
  return kClosing.find(c) != std::wstring_view::npos;
}

// Marks that must not end a line.
bool opens(wchar_t c) {
  static constexpr std::wstring_view kOpening = L"（「『《〈【〔“‘([{";
  return kOpening.find(c) != std::wstring_view::npos;
}

// May a line break fall between `before` and `after`?
bool breakAllowed(wchar_t before, wchar_t after) {
  if (closes(after) || opens(before)) return false;
  if (before == L' ') return after != L' ';
  return isIdeographic(before) || isIdeographic(after);
}

std::wstring_view trimTrailingBlanks(std::wstring_view line) {
  while (!line.empty() && line.back() == L' ') line.remove_suffix(1);
  return line;
}

void wrapParagraph(std::wstring_view text, int maxWidth, const MeasureText& measure,
                   std::vector<std::wstring>& lines) {
  while (!text.empty()) {
    if (measure(trimTrailingBlanks(text)) <= maxWidth) {
      lines.emplace_back(trimTrailingBlanks(text));
      return;
    }
    // The longest prefix that fits, then the last allowed break inside it.
    std::size_t fits = 1;
    while (fits < text.size() && measure(trimTrailingBlanks(text.substr(0, fits + 1))) <= maxWidth) ++fits;
    std::size_t cut = 0;
    for (std::size_t i = fits; i > 0; --i) {
      if (i < text.size() && breakAllowed(text[i - 1], text[i])) {
        cut = i;
        break;
      }
    }
    if (cut == 0) cut = fits;
    // Blanks that would start the next line hang off this one.
    std::size_t next = cut;
    while (next < text.size() && text[next] == L' ') ++next;
    lines.emplace_back(trimTrailingBlanks(text.substr(0, cut)));
    text.remove_prefix(next);
  }
}

}  // namespace

std::vector<std::wstring> wrapText(std::wstring_view text, int maxWidth, const MeasureText& measure) {
  std::vector<std::wstring> lines;
  for (std::wstring_view paragraph : splitLines(text)) {
    if (paragraph.empty()) {
      lines.emplace_back();
      continue;
    }
    wrapParagraph(paragraph, maxWidth, measure, lines);
  }
  return lines;
}

}  // namespace ui
