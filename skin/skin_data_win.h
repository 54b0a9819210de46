#pragma once

#include <windows.h>

#include <memory>
#include <optional>
#include <span>
#include <vector>

#include "skin/skin.h"
#include "skin/skin_painters_win.h"
#include "ui/painters_win.h"
#include "win/handles_win.h"

namespace skin {

// The stored skin, kept inside the program as one compressed stream.
class CompressedStoredSkin {
 public:
  // The bytes of the SKIN resource, where the module holds them; empty when
  // there is none.
  std::span<const std::uint8_t> CompressedData() const;
};

// Pictures of a loaded skin as bitmaps, drawn piece by piece.
class SkinPictures {
 public:
  explicit SkinPictures(const Skin& skin);
  SkinPictures(const SkinPictures&) = delete;
  SkinPictures& operator=(const SkinPictures&) = delete;

  // Copies (stretching where sizes differ) `source` of picture `index`.
  void draw(HDC dc, std::size_t index, const win::Rect& source, const win::Rect& target) const;
  void draw(HDC dc, const Piece& piece, const win::Rect& target, const Margins& fixed, Fill fill) const;

 private:
  std::vector<win::Bitmap> bitmaps_;
  win::MemoryDC memory_;
};

// The loaded skin that every skinned part of the window draws with.
class SkinData {
 public:
  SkinData() = default;
  SkinData(const SkinData&) = delete;
  SkinData& operator=(const SkinData&) = delete;
  ~SkinData();

  // False, and nothing loaded, for a missing or damaged skin.
  bool load(const CompressedStoredSkin& stored);
  bool loaded() const { return skin_.has_value(); }
  const Skin& skin() const { return *skin_; }

  const ui::FramePainter& frame() const { return *frame_; }
  const ui::MenuPainter& menu() const { return *menu_; }
  const ui::ButtonPainter& button() const { return *button_; }

 private:
  std::optional<Skin> skin_;
  std::unique_ptr<SkinPictures> pictures_;
  std::unique_ptr<SkinFramePainter> frame_;
  std::unique_ptr<SkinMenuPainter> menu_;
  std::unique_ptr<SkinButtonPainter> button_;
};

// A font of the skin, with the character set that lets Chinese fall back.
HFONT createSkinFont(const SkinFont& font);

}  // namespace skin
