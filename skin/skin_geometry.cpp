#include "skin/skin_geometry.h"

#include <algorithm>
#include <cstdint>
#include <utility>

namespace skin {
namespace {

// One of the three parts of a nine-patch along one axis.
struct Span {
  int source0, source1, target0, target1;
};

std::array<Span, 3> spans(int source0, int source1, int low, int high, int target0, int target1) {
  const int size = std::max(0, target1 - target0);
  const int lowCut = std::clamp(low, 0, size);
  const int highCut = std::clamp(high, 0, size - lowCut);
  return {{{source0, source0 + lowCut, target0, target0 + lowCut},
           {source0 + low, source1 - high, target0 + lowCut, target1 - highCut},
           {source1 - highCut, source1, target1 - highCut, target1}}};
}

bool empty(const win::Rect& r) { return r.width() <= 0 || r.height() <= 0; }

// The source coordinate that target coordinate `d` shows, along one axis of
// a nine-patch, both counted from their starts.
int sourceAlong(int d, int size, int source, int low, int high, Fill fill) {
  const int lowCut = std::min(low, size);
  const int highCut = std::min(high, size - lowCut);
  if (d < lowCut) return d;
  if (d >= size - highCut) return source - (size - d);
  const int middle = source - low - high;
  if (middle <= 0) return std::clamp(low, 0, source - 1);
  const int offset = d - lowCut;
  if (fill == Fill::Tile) return low + offset % middle;
  return low + static_cast<int>(std::int64_t{offset} * middle / (size - lowCut - highCut));
}

using Runs = std::vector<std::pair<int, int>>;

Runs maskRuns(const FrameSkin& frame, int maskWidth, int v, int width) {
  Runs runs;
  const std::size_t row = static_cast<std::size_t>(v) * maskWidth;
  for (int x = 0; x < width; ++x) {
    const int u = sourceAlong(x, width, maskWidth, frame.borders.left, frame.borders.right, frame.edges);
    if (!frame.inside[row + static_cast<std::size_t>(u)]) continue;
    if (!runs.empty() && runs.back().second == x) {
      runs.back().second = x + 1;
    } else {
      runs.emplace_back(x, x + 1);
    }
  }
  return runs;
}

bool sameRect(const win::Rect& a, const win::Rect& b) {
  return a.left == b.left && a.top == b.top && a.right == b.right && a.bottom == b.bottom;
}

}  // namespace

bool Blit::operator==(const Blit& other) const {
  return sameRect(source, other.source) && sameRect(target, other.target);
}

std::vector<Blit> ninePatch(const win::Rect& source, const Margins& fixed, const win::Rect& target, Fill fill, Centre centre) {
  const auto columns = spans(source.left, source.right, fixed.left, fixed.right, target.left, target.right);
  const auto rows = spans(source.top, source.bottom, fixed.top, fixed.bottom, target.top, target.bottom);
  std::vector<Blit> blits;
  for (std::size_t i = 0; i < rows.size(); ++i) {
    for (std::size_t j = 0; j < columns.size(); ++j) {
      const bool isCentre = i == 1 && j == 1;
      if (isCentre && centre == Centre::Skip) continue;
      const Span& c = columns[j];
      const Span& r = rows[i];
      const Blit blit{{c.source0, r.source0, c.source1, r.source1}, {c.target0, r.target0, c.target1, r.target1}};
      if (empty(blit.source) || empty(blit.target)) continue;
      const bool corner = i != 1 && j != 1;
      if (fill == Fill::Tile && !corner) {
        const auto parts = tiles(blit.source, blit.target);
        blits.insert(blits.end(), parts.begin(), parts.end());
      } else {
        blits.push_back(blit);
      }
    }
  }
  return blits;
}

std::vector<Blit> tiles(const win::Rect& source, const win::Rect& target) {
  std::vector<Blit> blits;
  if (empty(source) || empty(target)) return blits;
  for (int y = target.top; y < target.bottom; y += source.height()) {
    const int h = std::min(source.height(), target.bottom - y);
    for (int x = target.left; x < target.right; x += source.width()) {
      const int w = std::min(source.width(), target.right - x);
      blits.push_back({{source.left, source.top, source.left + w, source.top + h}, {x, y, x + w, y + h}});
    }
  }
  return blits;
}

ui::FrameMetrics frameMetrics(const Skin& skin) {
  ui::FrameMetrics m;
  m.title = skin.frame.borders.top;
  m.side = skin.frame.borders.left;
  m.bottom = skin.frame.borders.bottom;
  return m;
}

int minWindowWidth(const Skin& skin) { return skin.pictures[skin.frame.picture].width; }

int buttonHeight(const Skin& skin) { return skin.button.faces[slot(ButtonFace::Normal)].rect.height(); }

int menuItemHeight(const Skin& skin) { return skin.popup.item.rect.height(); }

int menuDividerHeight(const Skin& skin) { return skin.popup.divider.rect.height(); }

std::array<std::optional<win::Rect>, kTitleButtonCount> titleButtonRects(const Skin& skin, int windowWidth,
                                                                    std::span<const ui::TitleButton> offered) {
  std::array<bool, kTitleButtonCount> isOffered{};
  for (ui::TitleButton b : offered) {
    if (slot(b) < kTitleButtonCount) isOffered[slot(b)] = true;
  }
  const auto& buttons = skin.titleBar.buttons;
  std::array<std::optional<win::Rect>, kTitleButtonCount> rects;
  for (Side side : {Side::Left, Side::Right}) {
    // The side's buttons by gap; inserted one by one, equal gaps keep the
    // skin's order.
    std::array<std::size_t, kTitleButtonCount> places;
    std::size_t count = 0;
    for (std::size_t i = 0; i < buttons.size(); ++i) {
      if (buttons[i].side != side) continue;
      std::size_t at = count++;
      for (; at > 0 && buttons[i].gap < buttons[places[at - 1]].gap; --at) places[at] = places[at - 1];
      places[at] = i;
    }
    std::size_t next = 0;
    for (std::size_t k = 0; k < count; ++k) {
      const std::size_t i = places[k];
      if (!isOffered[i]) continue;
      const TitleButtonSkin& button = buttons[i];
      const win::Rect& face = button.faces[slot(ButtonFace::Normal)].rect;
      const int gap = buttons[places[next++]].gap;
      const int left = side == Side::Left ? gap : windowWidth - gap - face.width();
      rects[i] = win::Rect{left, button.top, left + face.width(), button.top + face.height()};
    }
  }
  return rects;
}

win::Rect captionTextRect(const Skin& skin, int windowWidth, std::span<const ui::TitleButton> offered) {
  const Margins& borders = skin.frame.borders;
  int left = borders.left;
  int right = windowWidth - borders.right;
  const auto rects = titleButtonRects(skin, windowWidth, offered);
  for (std::size_t i = 0; i < rects.size(); ++i) {
    if (!rects[i]) continue;
    if (skin.titleBar.buttons[i].side == Side::Left) {
      left = std::max(left, rects[i]->right);
    } else {
      right = std::min(right, rects[i]->left);
    }
  }
  const Margins& inset = skin.caption.inset;
  left += inset.left;
  right = std::max(left, right - inset.right);
  return {left, inset.top, right, std::max(inset.top, borders.top - inset.bottom)};
}

std::vector<Blit> frameBlits(const Skin& skin, win::Size window) {
  const Picture& frame = skin.pictures[skin.frame.picture];
  return ninePatch({0, 0, frame.width, frame.height}, skin.frame.borders, {0, 0, window.cx, window.cy},
                   skin.frame.edges, Centre::Skip);
}

std::vector<Blit> clientBlits(const Skin& skin, const win::Rect& area) {
  const win::Rect& tile = skin.client.tile.rect;
  if (empty(area) || empty(tile)) return {};
  if (skin.client.fill == Fill::Stretch) return {{tile, area}};
  // Laid from the drawing origin, so that neighbouring areas (the client
  // panel, a label's background under it) join without a seam.
  const auto alignedDown = [](int v, int step) { return (v >= 0 ? v / step : (v - step + 1) / step) * step; };
  std::vector<Blit> blits;
  for (int y = alignedDown(area.top, tile.height()); y < area.bottom; y += tile.height()) {
    for (int x = alignedDown(area.left, tile.width()); x < area.right; x += tile.width()) {
      const win::Rect target{std::max(x, area.left), std::max(y, area.top), std::min(x + tile.width(), area.right),
                             std::min(y + tile.height(), area.bottom)};
      const win::Rect source{tile.left + target.left - x, tile.top + target.top - y,
                             tile.left + target.right - x, tile.top + target.bottom - y};
      blits.push_back({source, target});
    }
  }
  return blits;
}

std::vector<win::Rect> windowOutline(const Skin& skin, win::Size window) {
  std::vector<win::Rect> rects;
  if (window.cx <= 0 || window.cy <= 0) return rects;
  const Picture& mask = skin.pictures[skin.frame.mask];
  const Margins& b = skin.frame.borders;
  Runs previous;
  std::size_t band = 0;  // first rectangle of the previous row's band
  int previousV = -1;
  for (int y = 0; y < window.cy; ++y) {
    const int v = sourceAlong(y, window.cy, mask.height, b.top, b.bottom, skin.frame.edges);
    Runs runs = v == previousV ? previous : maskRuns(skin.frame, mask.width, v, window.cx);
    previousV = v;
    if (y > 0 && runs == previous) {
      for (std::size_t i = band; i < rects.size(); ++i) rects[i].bottom = y + 1;
      continue;
    }
    band = rects.size();
    for (const auto& [left, right] : runs) rects.push_back({left, y, right, y + 1});
    previous = std::move(runs);
  }
  return rects;
}

}  // namespace skin
