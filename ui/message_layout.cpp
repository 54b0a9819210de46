#include "ui/message_layout.h"

#include <algorithm>

#include "ui/dpi_scale.h"

namespace ui {
namespace {

// At 96 dpi.
constexpr int kBaseMargin = 12;
constexpr int kBaseIconGap = 12;
constexpr int kBaseButtonGap = 14;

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
  const int margin = scaleToDpi(kBaseMargin, m.dpi);
  const int iconGap = scaleToDpi(kBaseIconGap, m.dpi);
  const int buttonGap = scaleToDpi(kBaseButtonGap, m.dpi);
  const int textWidth = m.lineWidths.empty() ? 0 : *std::max_element(m.lineWidths.begin(), m.lineWidths.end());
  const int textHeight = static_cast<int>(m.lineWidths.size()) * m.lineHeight;

  const int textLeft = margin + m.icon.cx + iconGap;
  const int contentHeight = std::max(m.icon.cy, textHeight);
  out.icon = {margin, margin, margin + m.icon.cx, margin + m.icon.cy};
  // A short text sits level with the middle of the icon.
  const int textTop = margin + (contentHeight - textHeight) / 2;
  out.text = {textLeft, textTop, textLeft + textWidth, textTop + textHeight};

  int clientWidth = std::max(textLeft + textWidth + margin, m.button.cx + 2 * margin);
  int windowWidth = std::max(clientWidth + m.frame.cx, m.minWindowWidth);
  windowWidth = std::min(windowWidth, m.workArea.width());
  clientWidth = windowWidth - m.frame.cx;

  const int buttonTop = margin + contentHeight + buttonGap;
  const int buttonLeft = (clientWidth - m.button.cx) / 2;
  out.button = {buttonLeft, buttonTop, buttonLeft + m.button.cx, buttonTop + m.button.cy};
  const int windowHeight = buttonTop + m.button.cy + margin + m.frame.cy;

  int left = m.monitor.left + (m.monitor.width() - windowWidth) / 2;
  int top = m.monitor.top + (m.monitor.height() - windowHeight) / 2;
  // Keep the box off docked bars where it fits beside them.
  left = std::clamp(left, m.workArea.left, std::max(m.workArea.left, m.workArea.right - windowWidth));
  top = std::clamp(top, m.workArea.top, std::max(m.workArea.top, m.workArea.bottom - windowHeight));
  out.window = {left, top, left + windowWidth, top + windowHeight};
  return out;
}

}  // namespace ui
