#pragma once

#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace ui {

using MeasureText = std::function<int(std::wstring_view)>;

// Breaks text into lines no wider than `maxWidth`: at blanks, and between
// Chinese characters where the punctuation rules allow; a run too long for
// one line is broken between characters. Blanks at a break hang off the end
// of the line; leading blanks of a paragraph stay. CR, LF and CRLF end
// paragraphs.
std::vector<std::wstring> wrapText(std::wstring_view text, int maxWidth, const MeasureText& measure);

}  // namespace ui
