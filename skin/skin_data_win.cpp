#include "skin/skin_data_win.h"

#include <cstring>

#include "skin/skin_geometry.h"
#include "skin/skin_painters_win.h"
#include "win/system_win.h"
#include "win/window_win.h"

namespace skin {
namespace {

constexpr const wchar_t* kSkinResource = L"SKIN";

HBITMAP toBitmap(const Picture& picture) {
  BITMAPINFO info{};
  info.bmiHeader.biSize = sizeof info.bmiHeader;
  info.bmiHeader.biWidth = picture.width;
  info.bmiHeader.biHeight = -picture.height;  // top row first, as stored
  info.bmiHeader.biPlanes = 1;
  info.bmiHeader.biBitCount = 32;
  info.bmiHeader.biCompression = BI_RGB;
  void* bits = nullptr;
  HBITMAP bitmap = CreateDIBSection(nullptr, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
  if (bitmap != nullptr && bits != nullptr) std::memcpy(bits, picture.bgra.data(), picture.bgra.size());
  return bitmap;
}

}  // namespace

std::span<const std::uint8_t> CompressedStoredSkin::CompressedData() const {
  HRSRC found = FindResourceW(win::moduleInstance(), kSkinResource, MAKEINTRESOURCEW(10));  // RT_RCDATA
  if (found == nullptr) return {};
  HGLOBAL loaded = LoadResource(win::moduleInstance(), found);
  const auto* bytes = static_cast<const std::uint8_t*>(LockResource(loaded));
  if (bytes == nullptr) return {};
  return {bytes, SizeofResource(win::moduleInstance(), found)};
}

SkinPictures::SkinPictures(const Skin& skin) : memory_(nullptr) {
  // No bitmap for a picture nothing draws (the mask).
  for (std::size_t i = 0; i < skin.pictures.size(); ++i)
    bitmaps_.emplace_back(pictureDrawn(skin, i) ? toBitmap(skin.pictures[i]) : HBITMAP{});
}

void SkinPictures::draw(HDC dc, std::size_t index, const win::Rect& source, const win::Rect& target) const {
  if (index >= bitmaps_.size() || bitmaps_[index].get() == nullptr) return;
  if (target.width() <= 0 || target.height() <= 0) return;
  win::Selection selected(memory_.get(), bitmaps_[index].get());
  if (source.width() == target.width() && source.height() == target.height()) {
    BitBlt(dc, target.left, target.top, target.width(), target.height(), memory_.get(), source.left, source.top, SRCCOPY);
    return;
  }
  SetStretchBltMode(dc, COLORONCOLOR);
  StretchBlt(dc, target.left, target.top, target.width(), target.height(), memory_.get(), source.left, source.top,
             source.width(), source.height(), SRCCOPY);
}

void SkinPictures::draw(HDC dc, const Piece& piece, const win::Rect& target, const Margins& fixed, Fill fill) const {
  for (const Blit& blit : ninePatch(piece.rect, fixed, target, fill)) draw(dc, piece.picture, blit.source, blit.target);
}

HFONT createSkinFont(const SkinFont& font) {
  return win::createFont(font.height, font.name.c_str(), font.bold ? FW_BOLD : FW_NORMAL, DEFAULT_CHARSET,
                         font.italic);
}

SkinData::~SkinData() = default;

bool SkinData::load(const CompressedStoredSkin& stored) {
  const auto data = stored.CompressedData();
  skin_.emplace();
  if (!loadSkinInto(data.data(), data.size(), *skin_)) {
    skin_.reset();
    return false;
  }
  pictures_ = std::make_unique<SkinPictures>(*skin_);
  // The bitmaps hold the pixels now, and the outline reads the mask's bits.
  for (Picture& picture : skin_->pictures) std::vector<std::uint8_t>().swap(picture.bgra);
  frame_ = std::make_unique<SkinFramePainter>(*skin_, *pictures_);
  menu_ = std::make_unique<SkinMenuPainter>(*skin_, *pictures_);
  button_ = std::make_unique<SkinButtonPainter>(*skin_, *pictures_);
  return true;
}

}  // namespace skin
