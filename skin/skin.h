#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "ui/skin_form_model.h"
#include "win/geometry.h"

namespace skin {

// Opaque pixels, 4 bytes each (blue, green, red, 255), top row first.
struct Picture {
  int width = 0;
  int height = 0;
  std::vector<std::uint8_t> bgra;
};

// A rectangle of one of the skin's pictures.
struct Piece {
  std::size_t picture = 0;  // index into Skin::pictures
  win::Rect rect;
};

// Fixed parts at the ends of a stretched picture; top and bottom are 0 where
// only the width stretches.
struct Margins {
  int left = 0;
  int top = 0;
  int right = 0;
  int bottom = 0;
};

struct Colour {
  std::uint8_t red = 0;
  std::uint8_t green = 0;
  std::uint8_t blue = 0;
  // The COLORREF layout: 0x00BBGGRR.
  std::uint32_t colorref() const { return std::uint32_t{red} | std::uint32_t{green} << 8 | std::uint32_t{blue} << 16; }
  bool operator==(const Colour&) const = default;
};

struct SkinFont {
  std::wstring name;
  int height = 0;  // character cell height in pixels, as LOGFONT's positive lfHeight
  bool bold = false;
  bool italic = false;
  bool operator==(const SkinFont&) const = default;
};

// Position in the arrays indexed by an element's buttons or states.
template <typename Enum>
constexpr std::size_t slot(Enum e) {
  return static_cast<std::size_t>(e);
}

enum class Fill { Stretch, Tile };
enum class Align { Left, Center, Right };
enum class Side { Left, Right };

// A push button's faces by state; a title-bar button has the first three.
enum class ButtonFace { Normal, Highlighted, Pressed, Disabled };
inline constexpr std::size_t kButtonFaceCount = 4;

struct FrameSkin {
  std::size_t picture = 0;
  std::size_t mask = 0;  // same size as the picture: white inside the window, black outside
  std::vector<bool> inside;  // the mask, a bit a pixel, top row first: all the outline reads
  Margins borders;       // top is the title bar
  Fill edges = Fill::Stretch;
};

struct ClientSkin {
  Piece tile;
  Fill fill = Fill::Tile;
};

struct CaptionSkin {
  SkinFont font;
  Colour active;
  Colour inactive;
  Align align = Align::Center;
  Margins inset;  // from the neighbouring buttons and the title bar's edges
  int fadeMs = 0;
};

inline constexpr std::size_t kTitleButtonCount = 6;
inline constexpr std::array<ui::TitleButton, kTitleButtonCount> kTitleButtons = {
    ui::TitleButton::SystemMenu, ui::TitleButton::MinimizeToTray, ui::TitleButton::RollUp,
    ui::TitleButton::Minimize,   ui::TitleButton::Maximize,       ui::TitleButton::Close};
static_assert(slot(ui::TitleButton::Close) + 1 == kTitleButtonCount, "arrays by ui::TitleButton hold every button");

inline constexpr std::size_t kTitleFaceCount = 3;
using FaceSet = std::array<Piece, kTitleFaceCount>;  // by ButtonFace

struct TitleButtonSkin {
  FaceSet faces;
  Side side = Side::Right;
  int gap = 0;  // from the window's edge on `side` to the button
  int top = 0;
};

struct TitleBarSkin {
  std::array<TitleButtonSkin, kTitleButtonCount> buttons;  // by ui::TitleButton
  FaceSet restore;                                         // the maximise button while the window is maximised
  int fadeMs = 0;
};

struct PopupSkin {
  Piece frame;
  Margins borders;
  Piece item;
  Piece itemHighlighted;
  Margins itemMargins;
  Piece divider;
  Margins dividerMargins;
  Margins textInset;  // left and right, from the item's ends
  SkinFont font;
  Colour text;
  Colour highlightedText;
  Colour disabledText;
};

struct PushButtonSkin {
  std::array<Piece, kButtonFaceCount> faces;  // by ButtonFace
  Margins margins;
  SkinFont font;
  std::array<Colour, kButtonFaceCount> text;  // by ButtonFace
  int fadeMs = 0;
};

struct LabelSkin {
  SkinFont font;
  Colour colour;
};

// Everything the skinned windows draw with.  Every piece lies inside its
// picture; loadSkin guarantees it.
struct Skin {
  std::string name;
  std::vector<Picture> pictures;
  FrameSkin frame;
  ClientSkin client;
  CaptionSkin caption;
  TitleBarSkin titleBar;
  PopupSkin popup;
  PushButtonSkin button;
  LabelSkin label;

  const Picture& picture(const Piece& piece) const { return pictures[piece.picture]; }
};

// Whether a piece or the frame draws from picture `index`; the mask only
// shapes the window.
bool pictureDrawn(const Skin& skin, std::size_t index);

// The packed skin as tools/make_skin.py writes it; nullopt for anything damaged.
std::optional<Skin> loadSkin(const std::uint8_t* data, std::size_t size);
// The same, read straight into a default `skin`, which is of no use after
// a false return.  Spares the program the copy of a whole Skin.
bool loadSkinInto(const std::uint8_t* data, std::size_t size, Skin& skin);

}  // namespace skin
