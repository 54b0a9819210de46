#include <gtest/gtest.h>

#include <random>
#include <string>

#include "skin/skin.h"
#include "skin/skin_geometry.h"
#include "tests/native/skin/skin_test_support.h"

namespace {

using skintest::Bytes;

constexpr std::uint32_t kSeed = 20240601;
constexpr int kStreamMutations = 1000;
constexpr int kContainerMutations = 1000;
constexpr int kTextMutations = 1000;

bool inside(const win::Rect& r, int width, int height) {
  return r.left >= 0 && r.top >= 0 && r.right <= width && r.bottom <= height && r.left < r.right && r.top < r.bottom;
}

// Whatever loads must be safe to draw with: every copy reads from inside its
// picture and writes inside the window.
void expectDrawable(const skin::Skin& skin) {
  const ui::FrameMetrics metrics = skin::frameMetrics(skin);
  for (win::Size window : {win::Size{404, 265}, win::Size{skin::minWindowWidth(skin), ui::rolledUpHeight(metrics)}}) {
    const skin::Picture& frame = skin.pictures.at(skin.frame.picture);
    for (const auto& b : skin::frameBlits(skin, window)) {
      ASSERT_TRUE(inside(b.source, frame.width, frame.height));
      ASSERT_TRUE(inside(b.target, window.cx, window.cy));
    }
    const skin::Picture& client = skin.picture(skin.client.tile);
    const win::Rect area = ui::clientAreaIn(metrics, window);
    for (const auto& b : skin::clientBlits(skin, area)) {
      ASSERT_TRUE(inside(b.source, client.width, client.height));
      ASSERT_TRUE(b.target.left >= area.left && b.target.top >= area.top && b.target.right <= area.right &&
                  b.target.bottom <= area.bottom);
    }
    for (const auto& r : skin::windowOutline(skin, window)) ASSERT_TRUE(inside(r, window.cx, window.cy));
    for (const auto& r : skin::titleButtonRects(skin, window.cx, skin::kTitleButtons)) {
      ASSERT_TRUE(inside(*r, window.cx, skin.frame.borders.top));
    }
  }
  std::vector<skin::Piece> pieces = {skin.client.tile, skin.popup.frame, skin.popup.item, skin.popup.itemHighlighted,
                                   skin.popup.divider};
  pieces.insert(pieces.end(), skin.titleBar.restore.begin(), skin.titleBar.restore.end());
  for (const auto& button : skin.titleBar.buttons)
    pieces.insert(pieces.end(), button.faces.begin(), button.faces.end());
  pieces.insert(pieces.end(), skin.button.faces.begin(), skin.button.faces.end());
  for (const auto& piece : pieces) {
    ASSERT_LT(piece.picture, skin.pictures.size());
    const skin::Picture& p = skin.picture(piece);
    ASSERT_TRUE(inside(piece.rect, p.width, p.height));
    ASSERT_EQ(p.bgra.size(), static_cast<std::size_t>(p.width) * p.height * 4);
  }
}

void check(const Bytes& bytes) {
  if (auto skin = skin::loadSkin(bytes.data(), bytes.size())) expectDrawable(*skin);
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
