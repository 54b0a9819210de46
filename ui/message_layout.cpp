#include "ui/message_layout.h"

#include <algorithm>

namespace ui {
namespace {

constexpr int kMargin = 12;
constexpr int kIconGap = 12;
constexpr int kButtonGap = 14;

}  // namespace

std::vector<std::wstring_view> splitLines(std::wstring_view text) {
  std::vector<std::wstring_view> lines;
  std::size_t start = 0;
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] != L'\r' && text[i] != L'\n') continue;
    lines.push_back(text.substr(start, i - start));
    if (text[i] == L'\r' && i + 1 < text.size() && text[i + 1] == L'\n') ++i;
    start = i + 1;
  }
  lines.push_back(text.substr(start));
  return lines;
}

MessageLayout layoutMessage(const MessageMetrics& m) {
  MessageLayout out;
  const int textWidth = m.lineWidths.empty() ? 0 : *std::max_element(m.lineWidths.begin(), m.lineWidths.end());
  const int textHeight = static_cast<int>(m.lineWidths.size()) * m.lineHeight;

  const int textLeft = kMargin + m.icon.cx + kIconGap;
  const int contentHeight = std::max(m.icon.cy, textHeight);
  out.icon = {kMargin, kMargin, kMargin + m.icon.cx, kMargin + m.icon.cy};
  // A short text sits level with the middle of the icon.
  const int textTop = kMargin + (contentHeight - textHeight) / 2;
  out.text = {textLeft, textTop, textLeft + textWidth, textTop + textHeight};

  int clientWidth = std::max(textLeft + textWidth + kMargin, m.button.cx + 2 * kMargin);
  int windowWidth = std::max(clientWidth + m.frame.cx, m.minWindowWidth);
  windowWidth = std::min(windowWidth, m.workArea.width());
  clientWidth = windowWidth - m.frame.cx;

  const int buttonTop = kMargin + contentHeight + kButtonGap;
  const int buttonLeft = (clientWidth - m.button.cx) / 2;
  out.button = {buttonLeft, buttonTop, buttonLeft + m.button.cx, buttonTop + m.button.cy};
  const int windowHeight = buttonTop + m.button.cy + kMargin + m.frame.cy;

  int left = m.monitor.left + (m.monitor.width() - windowWidth) / 2;
  int top = m.monitor.top + (m.monitor.height() - windowHeight) / 2;
  // Keep the box off docked bars where it fits beside them.
  left = std::clamp(left, m.workArea.left, std::max(m.workArea.left, m.workArea.right - windowWidth));
  top = std::clamp(top, m.workArea.top, std::max(m.workArea.top, m.workArea.bottom - windowHeight));
  out.window = {left, top, left + windowWidth, top + windowHeight};
  return out;
}

}  // namespace ui
