#include <gtest/gtest.h>

#include <random>
#include <string>

#include "tests/native/skin_test_support.h"
#include "ui/skin.h"
#include "ui/skin_geometry.h"

namespace {

using skintest::Bytes;

constexpr std::uint32_t kSeed = 20240601;
constexpr int kStreamMutations = 1000;
constexpr int kContainerMutations = 1000;
constexpr int kTextMutations = 1000;

bool inside(const ui::Rect& r, int width, int height) {
  return r.left >= 0 && r.top >= 0 && r.right <= width && r.bottom <= height && r.left < r.right && r.top < r.bottom;
}

// Whatever loads must be safe to draw with: every copy reads from inside its
// picture and writes inside the window.
void expectDrawable(const ui::Skin& skin) {
  for (ui::Size window : {ui::Size{404, 265}, ui::Size{ui::minWindowWidth(skin), ui::rolledUpHeight(skin)}}) {
    const ui::Picture& frame = skin.pictures.at(skin.frame.picture);
    for (const auto& b : ui::frameBlits(skin, window)) {
      ASSERT_TRUE(inside(b.source, frame.width, frame.height));
      ASSERT_TRUE(inside(b.target, window.cx, window.cy));
    }
    const ui::Picture& client = skin.picture(skin.client.tile);
    for (const auto& b : ui::clientBlits(skin, window)) {
      ASSERT_TRUE(inside(b.source, client.width, client.height));
      ASSERT_TRUE(inside(b.target, window.cx, window.cy));
    }
    for (const auto& r : ui::windowOutline(skin, window)) ASSERT_TRUE(inside(r, window.cx, window.cy));
    for (const auto& r : ui::titleButtonRects(skin, window.cx, ui::kTitleButtons)) {
      ASSERT_TRUE(inside(*r, window.cx, skin.frame.borders.top));
    }
  }
  std::vector<ui::Piece> pieces = {skin.client.tile, skin.popup.frame, skin.popup.item, skin.popup.itemHighlighted,
                                   skin.popup.divider};
  pieces.insert(pieces.end(), skin.titleBar.restore.begin(), skin.titleBar.restore.end());
  for (const auto& button : skin.titleBar.buttons)
    pieces.insert(pieces.end(), button.faces.begin(), button.faces.end());
  pieces.insert(pieces.end(), skin.button.faces.begin(), skin.button.faces.end());
  for (const auto& piece : pieces) {
    ASSERT_LT(piece.picture, skin.pictures.size());
    const ui::Picture& p = skin.picture(piece);
    ASSERT_TRUE(inside(piece.rect, p.width, p.height));
    ASSERT_EQ(p.bgra.size(), static_cast<std::size_t>(p.width) * p.height * 4);
  }
}

void check(const Bytes& bytes) {
  if (auto skin = ui::loadSkin(bytes.data(), bytes.size())) expectDrawable(*skin);
}

// One random change: bytes overwritten or bit-flipped, a range cut out or
// repeated, or the end cut off.  `focus` gives where changes land most.
void mutate(Bytes& bytes, std::mt19937& random, std::size_t focusBegin, std::size_t focusEnd) {
  if (bytes.empty()) return;
  auto pick = [&](std::size_t below) { return std::uniform_int_distribution<std::size_t>(0, below - 1)(random); };
  const bool focused = focusEnd > focusBegin && pick(4) != 0;
  const std::size_t at = focused ? focusBegin + pick(focusEnd - focusBegin) : pick(bytes.size());
  switch (pick(5)) {
    case 0:
      bytes[at] = static_cast<std::uint8_t>(pick(256));
      break;
    case 1:
      bytes[at] ^= static_cast<std::uint8_t>(1u << pick(8));
      break;
    case 2:
      bytes.erase(bytes.begin() + at, bytes.begin() + std::min(bytes.size(), at + 1 + pick(8)));
      break;
    case 3: {
      const Bytes copy(bytes.begin() + at, bytes.begin() + std::min(bytes.size(), at + 1 + pick(8)));
      bytes.insert(bytes.begin() + at, copy.begin(), copy.end());
      break;
    }
    default:
      bytes.resize(at);
  }
}

TEST(SkinMutations, StreamNeverCrashes) {
  std::mt19937 random(kSeed);
  const Bytes& stored = skintest::storedSkin();
  for (int i = 0; i < kStreamMutations; ++i) {
    Bytes bytes = stored;
    mutate(bytes, random, 0, std::min<std::size_t>(bytes.size(), 64));
    check(bytes);
  }
}

// The container's framing and description, changed behind a valid stream,
// get past the checksum to the parsers.
TEST(SkinMutations, ContainerNeverCrashes) {
  std::mt19937 random(kSeed + 1);
  const Bytes raw = skintest::storedContainer().pack();
  const std::size_t textEnd = 8 + 4 + 1 + 4 + 4 + skintest::storedContainer().entries[0].payload.size();
  for (int i = 0; i < kContainerMutations; ++i) {
    Bytes bytes = raw;
    mutate(bytes, random, 0, textEnd + 64);
    check(skintest::deflateBytes(bytes, Z_NO_COMPRESSION));
  }
}

// Text-level changes that keep the description parseable more often, so the
// element checks are reached.
TEST(SkinMutations, DescriptionNeverCrashes) {
  std::mt19937 random(kSeed + 2);
  const std::string alphabet = "0123456789,,,#=;[]\n.-abcdefghijklmnopqrstuvwxyz ";
  skintest::Container c = skintest::storedContainer();
  const std::string stored = c.text();
  for (int i = 0; i < kTextMutations; ++i) {
    std::string text = stored;
    const int changes = 1 + static_cast<int>(random() % 3);
    for (int k = 0; k < changes && !text.empty(); ++k) {
      const std::size_t at = random() % text.size();
      if (random() % 3 == 0) {
        text.erase(at, 1);
      } else {
        text[at] = alphabet[random() % alphabet.size()];
      }
    }
    c.setText(text);
    check(skintest::deflateBytes(c.pack(), Z_NO_COMPRESSION));
  }
}

}  // namespace
