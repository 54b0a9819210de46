#pragma once

#include <array>
#include <optional>
#include <span>
#include <vector>

#include "ui/skin.h"

namespace ui {

// One copy from a picture onto a window: a stretch where the sizes differ.
struct Blit {
  Rect source;
  Rect target;
  bool operator==(const Blit& other) const;
};

enum class Centre { Draw, Skip };

// Nine parts of `source`: the corners copied, edges and centre stretched or
// tiled over `target`.  Fixed parts wider than the target are cut from their
// inner side.  Empty parts are left out.
std::vector<Blit> ninePatch(const Rect& source, const Margins& fixed, const Rect& target, Fill fill,
                            Centre centre = Centre::Draw);
// Copies of `source` side by side from the target's top-left corner, the
// last row and column cut to fit.
std::vector<Blit> tiles(const Rect& source, const Rect& target);

// Measures of a window in the skin's frame; window coordinates throughout.
Size windowSizeForClient(const Skin& skin, Size client);
Rect clientRect(const Skin& skin, Size window);
int minWindowWidth(const Skin& skin);
int rolledUpHeight(const Skin& skin);
int buttonHeight(const Skin& skin);
int menuItemHeight(const Skin& skin);
int menuDividerHeight(const Skin& skin);

// Where each offered title-bar button goes; nullopt for those not offered.
// A side's buttons fill its places nearest the edge first, so leaving a
// button out moves its neighbours outwards rather than leaving a hole.
std::array<std::optional<Rect>, kTitleButtonCount> titleButtonRects(const Skin& skin, int windowWidth,
                                                                    std::span<const TitleButton> offered);
// The space for the title text between the buttons, within the title bar.
Rect captionTextRect(const Skin& skin, int windowWidth, std::span<const TitleButton> offered);

// From the frame picture: the frame around the client area, and the client
// area's background.
std::vector<Blit> frameBlits(const Skin& skin, Size window);
std::vector<Blit> clientBlits(const Skin& skin, Size window);

// Rectangles whose union is the window's shape, from the mask laid out like
// the frame; rows of equal shape are merged.
std::vector<Rect> windowOutline(const Skin& skin, Size window);

}  // namespace ui
