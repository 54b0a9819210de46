#pragma once

#include <array>
#include <optional>
#include <span>
#include <vector>

#include "skin/skin.h"
#include "ui/frame_metrics.h"

namespace skin {

// One copy from a picture onto a window: a stretch where the sizes differ.
struct Blit {
  win::Rect source;
  win::Rect target;
  bool operator==(const Blit& other) const;
};

enum class Centre { Draw, Skip };

// Nine parts of `source`: the corners copied, edges and centre stretched or
// tiled over `target`.  Fixed parts wider than the target are cut from their
// inner side.  Empty parts are left out.
std::vector<Blit> ninePatch(const win::Rect& source, const Margins& fixed, const win::Rect& target, Fill fill,
                            Centre centre = Centre::Draw);
// Copies of `source` side by side from the target's top-left corner, the
// last row and column cut to fit.
std::vector<Blit> tiles(const win::Rect& source, const win::Rect& target);

// Measures of a window in the skin's frame; window coordinates throughout.
// The frame's measures as the skin's borders give them.
ui::FrameMetrics frameMetrics(const Skin& skin);
int minWindowWidth(const Skin& skin);
int buttonHeight(const Skin& skin);
int menuItemHeight(const Skin& skin);
int menuDividerHeight(const Skin& skin);

// Where each offered title-bar button goes; nullopt for those not offered.
// A side's buttons fill its places nearest the edge first, so leaving a
// button out moves its neighbours outwards rather than leaving a hole.
std::array<std::optional<win::Rect>, kTitleButtonCount> titleButtonRects(const Skin& skin, int windowWidth,
                                                                    std::span<const ui::TitleButton> offered);
// The space for the title text between the buttons, within the title bar.
win::Rect captionTextRect(const Skin& skin, int windowWidth, std::span<const ui::TitleButton> offered);

// From the frame picture: the frame around the client area, and the client
// area's background.
std::vector<Blit> frameBlits(const Skin& skin, win::Size window);
std::vector<Blit> clientBlits(const Skin& skin, const win::Rect& area);

// Rectangles whose union is the window's shape, from the mask laid out like
// the frame; rows of equal shape are merged.
std::vector<win::Rect> windowOutline(const Skin& skin, win::Size window);

}  // namespace skin
