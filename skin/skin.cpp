#include "skin/skin.h"

#include <span>
#include <string_view>

#include "skin/skin_container.h"
#include "skin/skin_geometry.h"
#include "skin/skin_inflate.h"
#include "skin/skin_ini.h"
#include "skin/skin_values.h"

namespace skin {
namespace {

constexpr std::size_t kMaxInflated = 4 * 1024 * 1024;
constexpr int kMaxFadeMs = 2000;
constexpr std::uint8_t kMaskOutside = 0x00;
constexpr std::uint8_t kMaskInside = 0xFF;

constexpr Choice<Fill> kFills[] = {{"stretch", Fill::Stretch}, {"tile", Fill::Tile}};
constexpr Choice<Align> kAligns[] = {{"left", Align::Left}, {"center", Align::Center}, {"right", Align::Right}};
constexpr Choice<Side> kSides[] = {{"left", Side::Left}, {"right", Side::Right}};

struct TitleButtonSection {
  std::string_view section;
  ui::TitleButton button;
};
constexpr TitleButtonSection kTitleButtonSections[] = {
    {"titlebutton.system", ui::TitleButton::SystemMenu}, {"titlebutton.tray", ui::TitleButton::MinimizeToTray},
    {"titlebutton.rollup", ui::TitleButton::RollUp},     {"titlebutton.minimize", ui::TitleButton::Minimize},
    {"titlebutton.maximize", ui::TitleButton::Maximize}, {"titlebutton.close", ui::TitleButton::Close}};
constexpr std::string_view kFaceKeys[] = {"normal", "hover", "pressed"};
constexpr std::string_view kRestoreFaceKeys[] = {"restore.normal", "restore.hover", "restore.pressed"};
constexpr std::string_view kButtonFaceKeys[] = {"normal", "hover", "pressed", "disabled"};
constexpr std::string_view kButtonColourKeys[] = {"color.normal", "color.hover", "color.pressed", "color.disabled"};

// Reads the description into a Skin; the first missing or bad value fails
// the whole load, later reads then return defaults that are never used.
class Reader {
 public:
  Reader(SkinIni& ini, SkinContainer& container, Skin& skin)
      : ini_(ini), skin_(skin), pictureNames_(container.pictureNames) {
    skin.pictures = std::move(container.pictures);
  }

  bool ok() const { return ok_; }
  bool require(bool condition) {
    ok_ = ok_ && condition;
    return ok_;
  }

  std::string_view text(std::string_view section, std::string_view key) {
    const auto value = ini_.take(section, key);
    require(value.has_value());
    return value.value_or(std::string_view{});
  }

  template <typename T, typename Parse>
  T parsed(std::string_view section, std::string_view key, Parse parse) {
    const auto value = parse(text(section, key));
    require(value.has_value());
    return value.value_or(T{});
  }

  int number(std::string_view section, std::string_view key, int max) {
    const int value = parsed<int>(section, key, parseNumber);
    require(value <= max);
    return value;
  }
  Margins margins(std::string_view section, std::string_view key) {
    return parsed<Margins>(section, key, parseMargins);
  }
  Colour colour(std::string_view section, std::string_view key) { return parsed<Colour>(section, key, parseColour); }
  SkinFont font(std::string_view section, std::string_view key) { return parsed<SkinFont>(section, key, parseFont); }
  template <typename Enum, std::size_t N>
  Enum choice(std::string_view section, std::string_view key, const Choice<Enum> (&choices)[N]) {
    return parsed<Enum>(section, key, [&](std::string_view t) { return parseChoice(t, choices); });
  }
  int fade(std::string_view section) { return number(section, "fade", kMaxFadeMs); }

  std::size_t picture(std::string_view section, std::string_view key) {
    const std::size_t found = nameIndex(pictureNames_, text(section, key));
    require(found != pictureNames_.size());
    return found == pictureNames_.size() ? 0 : found;
  }

  // A rectangle that must lie inside `picture`.
  Piece piece(std::string_view section, std::string_view key, std::size_t picture) {
    const win::Rect rect = parsed<win::Rect>(section, key, parseRect);
    if (!ok_) return {};
    const Picture& p = skin_.pictures[picture];
    require(rect.right <= p.width && rect.bottom <= p.height);
    return {picture, rect};
  }

 private:
  SkinIni& ini_;
  Skin& skin_;
  const std::vector<std::string>& pictureNames_;  // by index into skin_.pictures
  bool ok_ = true;
};

// Fixed ends that leave something of `rect` to stretch.
bool fits(const Margins& m, const win::Rect& rect) {
  return m.left + m.right < rect.width() && m.top + m.bottom < rect.height();
}

bool sameSize(const win::Rect& a, const win::Rect& b) { return a.width() == b.width() && a.height() == b.height(); }

// Black outside, white inside, and the whole client area inside.
bool validMask(const Picture& mask, const Margins& borders) {
  for (int y = 0; y < mask.height; ++y) {
    for (int x = 0; x < mask.width; ++x) {
      const std::size_t at = (static_cast<std::size_t>(y) * mask.width + x) * 4;
      const std::uint8_t b = mask.bgra[at], g = mask.bgra[at + 1], r = mask.bgra[at + 2];
      if (b != g || g != r || (b != kMaskOutside && b != kMaskInside)) return false;
      const bool client =
          x >= borders.left && x < mask.width - borders.right && y >= borders.top && y < mask.height - borders.bottom;
      if (client && b != kMaskInside) return false;
    }
  }
  return true;
}

void readFrame(Reader& in, Skin& skin) {
  constexpr std::string_view s = "frame";
  FrameSkin& frame = skin.frame;
  frame.picture = in.picture(s, "picture");
  frame.mask = in.picture(s, "mask");
  frame.borders = in.margins(s, "borders");
  frame.edges = in.choice(s, "edges", kFills);
  if (!in.ok()) return;
  const Picture& picture = skin.pictures[frame.picture];
  const Picture& mask = skin.pictures[frame.mask];
  // The forms lay out one side width for left and right.
  in.require(frame.borders.top > 0 && frame.borders.left == frame.borders.right &&
             fits(frame.borders, {0, 0, picture.width, picture.height}) && mask.width == picture.width &&
             mask.height == picture.height && validMask(mask, frame.borders));
  if (!in.ok()) return;
  std::vector<bool> inside(mask.bgra.size() / 4);
  for (std::size_t i = 0; i < inside.size(); ++i) inside[i] = mask.bgra[i * 4] == kMaskInside;
  frame.inside = std::move(inside);
}

void readClient(Reader& in, Skin& skin) {
  constexpr std::string_view s = "client";
  skin.client.tile = in.piece(s, "rect", in.picture(s, "picture"));
  skin.client.fill = in.choice(s, "fill", kFills);
}

void readCaption(Reader& in, Skin& skin) {
  constexpr std::string_view s = "caption";
  CaptionSkin& caption = skin.caption;
  caption.font = in.font(s, "font");
  caption.active = in.colour(s, "color.active");
  caption.inactive = in.colour(s, "color.inactive");
  caption.align = in.choice(s, "align", kAligns);
  caption.inset = in.margins(s, "inset");
  caption.fadeMs = in.fade(s);
  in.require(caption.inset.top + caption.inset.bottom < skin.frame.borders.top);
}

FaceSet readFaces(Reader& in, std::string_view section, const std::string_view (&keys)[kTitleFaceCount],
                  std::size_t picture) {
  FaceSet faces;
  for (std::size_t i = 0; i < kTitleFaceCount; ++i) faces[i] = in.piece(section, keys[i], picture);
  for (const Piece& face : faces) in.require(sameSize(face.rect, faces[0].rect));
  return faces;
}

// No two buttons may overlap, nor leave the title bar, even in the narrowest window.
bool buttonsFit(const Skin& skin) {
  const int width = minWindowWidth(skin);
  const auto rects = titleButtonRects(skin, width, kTitleButtons);
  for (std::size_t i = 0; i < rects.size(); ++i) {
    const win::Rect& a = *rects[i];
    if (a.left < 0 || a.right > width || a.bottom > skin.frame.borders.top) return false;
    for (std::size_t j = i + 1; j < rects.size(); ++j) {
      const win::Rect& b = *rects[j];
      if (a.left < b.right && b.left < a.right && a.top < b.bottom && b.top < a.bottom) return false;
    }
  }
  return true;
}

void readTitleBar(Reader& in, Skin& skin) {
  TitleBarSkin& bar = skin.titleBar;
  const std::size_t picture = in.picture("titlebuttons", "picture");
  bar.fadeMs = in.fade("titlebuttons");
  for (const auto& [section, which] : kTitleButtonSections) {
    TitleButtonSkin& button = bar.buttons[slot(which)];
    button.side = in.choice(section, "side", kSides);
    const auto offset = in.parsed<std::pair<int, int>>(section, "offset", parsePoint);
    button.gap = offset.first;
    button.top = offset.second;
    button.faces = readFaces(in, section, kFaceKeys, picture);
    if (which == ui::TitleButton::Maximize) {
      bar.restore = readFaces(in, section, kRestoreFaceKeys, picture);
      in.require(sameSize(bar.restore[0].rect, button.faces[0].rect));
    }
  }
  if (in.ok()) in.require(buttonsFit(skin));
}

void readPopup(Reader& in, Skin& skin) {
  constexpr std::string_view s = "popup";
  PopupSkin& popup = skin.popup;
  const std::size_t picture = in.picture(s, "picture");
  popup.frame = in.piece(s, "frame", picture);
  popup.borders = in.margins(s, "borders");
  popup.item = in.piece(s, "item.normal", picture);
  popup.itemHighlighted = in.piece(s, "item.hover", picture);
  popup.itemMargins = in.margins(s, "item.margins");
  popup.divider = in.piece(s, "divider", picture);
  popup.dividerMargins = in.margins(s, "divider.margins");
  popup.textInset = in.margins(s, "text.inset");
  popup.font = in.font(s, "font");
  popup.text = in.colour(s, "color.normal");
  popup.highlightedText = in.colour(s, "color.hover");
  popup.disabledText = in.colour(s, "color.disabled");
  in.require(fits(popup.borders, popup.frame.rect) && popup.item.rect.height() == popup.itemHighlighted.rect.height() &&
             fits(popup.itemMargins, popup.item.rect) && fits(popup.itemMargins, popup.itemHighlighted.rect) &&
             fits(popup.dividerMargins, popup.divider.rect));
}

void readButton(Reader& in, Skin& skin) {
  constexpr std::string_view s = "button";
  PushButtonSkin& button = skin.button;
  const std::size_t picture = in.picture(s, "picture");
  for (std::size_t i = 0; i < kButtonFaceCount; ++i) {
    button.faces[i] = in.piece(s, kButtonFaceKeys[i], picture);
    button.text[i] = in.colour(s, kButtonColourKeys[i]);
  }
  button.margins = in.margins(s, "margins");
  button.font = in.font(s, "font");
  button.fadeMs = in.fade(s);
  for (const Piece& face : button.faces) {
    in.require(face.rect.height() == button.faces[0].rect.height() && fits(button.margins, face.rect));
  }
}

void readLabel(Reader& in, Skin& skin) {
  skin.label.font = in.font("stdlabel", "font");
  skin.label.colour = in.colour("stdlabel", "color");
}

}  // namespace

bool pictureDrawn(const Skin& skin, std::size_t index) {
  if (skin.frame.picture == index) return true;
  const auto from = [index](const Piece& piece) { return piece.picture == index; };
  const auto anyFrom = [&](const auto& faces) {
    for (const Piece& face : faces)
      if (from(face)) return true;
    return false;
  };
  for (const Piece* piece : {&skin.client.tile, &skin.popup.frame, &skin.popup.item, &skin.popup.itemHighlighted,
                             &skin.popup.divider})
    if (from(*piece)) return true;
  for (const auto& button : skin.titleBar.buttons)
    if (anyFrom(button.faces)) return true;
  return anyFrom(skin.titleBar.restore) || anyFrom(skin.button.faces);
}

bool loadSkinInto(const std::uint8_t* data, std::size_t size, Skin& skin) {
  if (data == nullptr) return false;
  const auto inflated = inflateZlib({data, size}, kMaxInflated);
  if (!inflated) return false;
  auto container = parseSkinContainer(*inflated);
  if (!container) return false;
  auto ini = SkinIni::parse(container->description);
  if (!ini) return false;

  Reader in(*ini, *container, skin);
  skin.name = in.text("skin", "name");
  in.require(!skin.name.empty());
  // Each element's checks need the ones before: the title bar the frame,
  // for instance; a failed read stops the rest from trusting its values.
  for (auto read : {readFrame, readClient, readCaption, readTitleBar, readPopup, readButton, readLabel}) {
    if (!in.ok()) return false;
    read(in, skin);
  }
  return in.ok() && ini->allTaken();
}

std::optional<Skin> loadSkin(const std::uint8_t* data, std::size_t size) {
  Skin skin;
  if (!loadSkinInto(data, size, skin)) return std::nullopt;
  return skin;
}

}  // namespace skin
