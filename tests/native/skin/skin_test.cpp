#include "skin/skin.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "skin/skin_geometry.h"
#include "tests/native/skin/skin_test_support.h"

namespace {

using skintest::Bytes;
using skintest::Container;
using skintest::IniEdit;

std::optional<skin::Skin> load(const Bytes& bytes) { return skin::loadSkin(bytes.data(), bytes.size()); }

// Tests of the skin the build stores; none runs when it does not load.
class StoredSkin : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_TRUE(loaded().has_value()) << "the stored skin does not load"; }
  static const skin::Skin& stored() { return *loaded(); }

 private:
  static const std::optional<skin::Skin>& loaded() {
    static const auto skin = load(skintest::storedSkin());
    return skin;
  }
};

TEST_F(StoredSkin, IsOneBestCompressionZlibStream) {
  const auto& bytes = skintest::storedSkin();
  ASSERT_GE(bytes.size(), 2u);
  EXPECT_EQ(bytes[0], 0x78);
  EXPECT_EQ(bytes[1], 0xDA);
}

TEST_F(StoredSkin, FrameMeasures) {
  const auto& skin = stored();
  const ui::FrameMetrics metrics = skin::frameMetrics(skin);
  const win::Size window = ui::windowSizeFor(metrics, {390, 228});
  EXPECT_EQ(window.cx, 404);
  EXPECT_EQ(window.cy, 265);
  const win::Rect client = ui::clientAreaIn(metrics, window);
  EXPECT_EQ(client.left, 7);
  EXPECT_EQ(client.top, 30);
  EXPECT_EQ(client.width(), 390);
  EXPECT_EQ(client.height(), 228);
  EXPECT_EQ(skin::minWindowWidth(skin), 216);
  EXPECT_EQ(ui::rolledUpHeight(metrics), 37);
  EXPECT_EQ(skin::buttonHeight(skin), 20);
  EXPECT_EQ(skin::menuItemHeight(skin), 20);
  EXPECT_EQ(skin::menuDividerHeight(skin), 4);
  const skin::Picture& frame = skin.pictures[skin.frame.picture];
  const skin::Picture& mask = skin.pictures[skin.frame.mask];
  EXPECT_EQ(frame.width, 216);
  EXPECT_EQ(frame.height, 167);
  EXPECT_EQ(mask.width, frame.width);
  EXPECT_EQ(mask.height, frame.height);
}

struct ColourCase {
  const char* what;
  std::function<skin::Colour(const skin::Skin&)> pick;
  std::uint32_t colorref;
};

TEST_F(StoredSkin, Colours) {
  using B = skin::ButtonFace;
  const ColourCase cases[] = {
      {"caption active", [](const skin::Skin& s) { return s.caption.active; }, 0xFFFFFF},
      {"caption inactive", [](const skin::Skin& s) { return s.caption.inactive; }, 0xC0C0C0},
      {"menu text", [](const skin::Skin& s) { return s.popup.text; }, 0xFFFFFF},
      {"menu highlighted text", [](const skin::Skin& s) { return s.popup.highlightedText; }, 0x000000},
      {"menu disabled text", [](const skin::Skin& s) { return s.popup.disabledText; }, 0x808080},
      {"button text", [](const skin::Skin& s) { return s.button.text[skin::slot(B::Normal)]; }, 0x000000},
      {"button highlighted text", [](const skin::Skin& s) { return s.button.text[skin::slot(B::Highlighted)]; }, 0xFFFFFF},
      {"button pressed text", [](const skin::Skin& s) { return s.button.text[skin::slot(B::Pressed)]; }, 0xFFFFFF},
      {"button disabled text", [](const skin::Skin& s) { return s.button.text[skin::slot(B::Disabled)]; }, 0x808080},
      {"label text", [](const skin::Skin& s) { return s.label.colour; }, 0x000000},
  };
  for (const auto& c : cases) EXPECT_EQ(c.pick(stored()).colorref(), c.colorref) << c.what;
}

TEST_F(StoredSkin, FontsAndFades) {
  const auto& skin = stored();
  const skin::SkinFont regular{L"Arial", 14, false, false};
  EXPECT_EQ(skin.caption.font, (skin::SkinFont{L"Arial", 14, true, false}));
  EXPECT_EQ(skin.popup.font, regular);
  EXPECT_EQ(skin.button.font, regular);
  EXPECT_EQ(skin.label.font, regular);
  EXPECT_EQ(skin.caption.fadeMs, 150);
  EXPECT_EQ(skin.titleBar.fadeMs, 150);
  EXPECT_EQ(skin.button.fadeMs, 150);
}

TEST_F(StoredSkin, TitleButtonsSystemLeftCloseRightmost) {
  using T = ui::TitleButton;
  const auto& skin = stored();
  const auto rects = skin::titleButtonRects(skin, 404, skin::kTitleButtons);
  for (const auto& rect : rects) {
    ASSERT_TRUE(rect.has_value());
    EXPECT_GE(rect->top, 0);
    EXPECT_LE(rect->bottom, 30) << "inside the title bar";
  }
  EXPECT_GE(rects[skin::slot(T::SystemMenu)]->left, 7);
  const T rightToLeft[] = {T::Close, T::Maximize, T::Minimize, T::RollUp, T::MinimizeToTray, T::SystemMenu};
  for (std::size_t i = 0; i + 1 < std::size(rightToLeft); ++i) {
    EXPECT_LE(rects[skin::slot(rightToLeft[i + 1])]->right, rects[skin::slot(rightToLeft[i])]->left)
        << "button " << skin::slot(rightToLeft[i + 1]) << " is left of " << skin::slot(rightToLeft[i]);
  }
  EXPECT_LE(rects[skin::slot(T::Close)]->right, 404 - 7);
  EXPECT_GT(rects[skin::slot(T::Close)]->right, 404 - 16) << "close keeps to the corner";
}

TEST_F(StoredSkin, LeftOutButtonsCloseUpTowardsTheEdge) {
  using T = ui::TitleButton;
  const auto& skin = stored();
  const auto full = skin::titleButtonRects(skin, 404, skin::kTitleButtons);
  const T offered[] = {T::SystemMenu, T::MinimizeToTray, T::Minimize, T::Close};
  const auto some = skin::titleButtonRects(skin, 404, offered);
  EXPECT_FALSE(some[skin::slot(T::Maximize)].has_value());
  EXPECT_FALSE(some[skin::slot(T::RollUp)].has_value());
  EXPECT_EQ(some[skin::slot(T::Close)]->left, full[skin::slot(T::Close)]->left);
  EXPECT_EQ(some[skin::slot(T::Minimize)]->left, full[skin::slot(T::Maximize)]->left);
  EXPECT_EQ(some[skin::slot(T::MinimizeToTray)]->left, full[skin::slot(T::Minimize)]->left);
  EXPECT_EQ(some[skin::slot(T::SystemMenu)]->left, full[skin::slot(T::SystemMenu)]->left);
}

// Buttons at equal gaps fill their places in the skin's button order.
TEST_F(StoredSkin, EqualGapsKeepTheButtonOrder) {
  using T = ui::TitleButton;
  skin::Skin skin = stored();
  const int gaps[] = {20, 10, 100, 130, 160, 20};  // by ui::TitleButton
  for (std::size_t i = 0; i < skin::kTitleButtonCount; ++i) {
    skin.titleBar.buttons[i].side = skin::Side::Right;
    skin.titleBar.buttons[i].gap = gaps[i];
  }
  const int width = 404;
  const T offered[] = {T::SystemMenu, T::Close};
  const auto rects = skin::titleButtonRects(skin, width, offered);
  const auto faceWidth = [&](T b) { return skin.titleBar.buttons[skin::slot(b)].faces[0].rect.width(); };
  ASSERT_TRUE(rects[skin::slot(T::SystemMenu)] && rects[skin::slot(T::Close)]);
  EXPECT_EQ(rects[skin::slot(T::SystemMenu)]->left, width - 10 - faceWidth(T::SystemMenu));
  EXPECT_EQ(rects[skin::slot(T::Close)]->left, width - 20 - faceWidth(T::Close));
}

TEST_F(StoredSkin, CaptionTextBetweenTheButtons) {
  using T = ui::TitleButton;
  const auto& skin = stored();
  for (int width : {216, 404, 1000}) {
    const auto rects = skin::titleButtonRects(skin, width, skin::kTitleButtons);
    const win::Rect text = skin::captionTextRect(skin, width, skin::kTitleButtons);
    EXPECT_GE(text.left, rects[skin::slot(T::SystemMenu)]->right) << width;
    EXPECT_LE(text.right, rects[skin::slot(T::MinimizeToTray)]->left) << width;
    EXPECT_GT(text.width(), 0) << width;
    EXPECT_GE(text.top, 0);
    EXPECT_LE(text.bottom, 30);
  }
  EXPECT_EQ(skin.caption.align, skin::Align::Center);
  // Without the buttons the text takes the title bar up to the borders.
  const win::Rect bare = skin::captionTextRect(skin, 404, std::span<const ui::TitleButton>{});
  EXPECT_GE(bare.left, 7);
  EXPECT_LE(bare.right, 397);
  EXPECT_GT(bare.width(), skin::captionTextRect(skin, 404, skin::kTitleButtons).width());
}

TEST_F(StoredSkin, RestoreFacesAreOtherPiecesOfTheSameSize) {
  const auto& skin = stored();
  const auto& maximize = skin.titleBar.buttons[skin::slot(ui::TitleButton::Maximize)].faces;
  for (std::size_t i = 0; i < skin::kTitleFaceCount; ++i) {
    EXPECT_EQ(skin.titleBar.restore[i].rect.width(), maximize[i].rect.width());
    EXPECT_NE(skin.titleBar.restore[i].rect.top, maximize[i].rect.top);
  }
}

double meanLuminance(const skin::Skin& skin, const skin::Piece& piece) {
  const skin::Picture& p = skin.picture(piece);
  double sum = 0;
  for (int y = piece.rect.top; y < piece.rect.bottom; ++y) {
    for (int x = piece.rect.left; x < piece.rect.right; ++x) {
      const std::size_t at = (static_cast<std::size_t>(y) * p.width + x) * 4;
      sum += 0.114 * p.bgra[at] + 0.587 * p.bgra[at + 1] + 0.299 * p.bgra[at + 2];
    }
  }
  return sum / (piece.rect.width() * piece.rect.height());
}

// White text needs a dark face under it, black text a light one.
TEST_F(StoredSkin, FacesContrastWithTheirText) {
  using B = skin::ButtonFace;
  const auto& skin = stored();
  const std::pair<skin::Piece, skin::Colour> faces[] = {
      {skin.button.faces[skin::slot(B::Normal)], skin.button.text[skin::slot(B::Normal)]},
      {skin.button.faces[skin::slot(B::Highlighted)], skin.button.text[skin::slot(B::Highlighted)]},
      {skin.button.faces[skin::slot(B::Pressed)], skin.button.text[skin::slot(B::Pressed)]},
      {skin.popup.item, skin.popup.text},
      {skin.popup.itemHighlighted, skin.popup.highlightedText},
  };
  for (const auto& [face, text] : faces) {
    const double textLuminance = 0.114 * text.blue + 0.587 * text.green + 0.299 * text.red;
    EXPECT_GT(std::abs(meanLuminance(skin, face) - textLuminance), 110.0)
        << "face at " << face.rect.left << "," << face.rect.top;
  }
}

bool covers(const std::vector<win::Rect>& rects, int x, int y) {
  for (const auto& r : rects) {
    if (x >= r.left && x < r.right && y >= r.top && y < r.bottom) return true;
  }
  return false;
}

TEST_F(StoredSkin, WindowOutlineRoundsTheTopCornersOnly) {
  const auto& skin = stored();
  for (win::Size window : {win::Size{404, 265}, win::Size{216, 37}, win::Size{800, 600}}) {
    const auto outline = skin::windowOutline(skin, window);
    const int right = window.cx - 1, bottom = window.cy - 1;
    EXPECT_FALSE(covers(outline, 0, 0));
    EXPECT_FALSE(covers(outline, right, 0));
    EXPECT_TRUE(covers(outline, 0, bottom));
    EXPECT_TRUE(covers(outline, right, bottom));
    EXPECT_TRUE(covers(outline, window.cx / 2, 0));
    EXPECT_TRUE(covers(outline, 0, 15));
    const win::Rect client = ui::clientAreaIn(skin::frameMetrics(skin), window);
    for (int y = client.top; y < client.bottom; y += 7) {
      for (int x = client.left; x < client.right; x += 7) ASSERT_TRUE(covers(outline, x, y)) << x << "," << y;
    }
  }
}

// At the mask's own size the outline is the mask, pixel for pixel, and it is
// computed with every picture's pixels gone, as they are once the program has
// its bitmaps.
TEST_F(StoredSkin, OutlineAtTheMaskSizeIsTheMaskWithoutAnyPixels) {
  const auto& skin = stored();
  const skin::Picture& mask = skin.pictures[skin.frame.mask];
  skin::Skin bare = skin;
  for (auto& picture : bare.pictures) picture.bgra.clear();
  const auto outline = skin::windowOutline(bare, {mask.width, mask.height});
  int outside = 0;
  for (int y = 0; y < mask.height; ++y) {
    for (int x = 0; x < mask.width; ++x) {
      const bool in = mask.bgra[(static_cast<std::size_t>(y) * mask.width + x) * 4] == 0xFF;
      outside += in ? 0 : 1;
      ASSERT_EQ(covers(outline, x, y), in) << x << "," << y;
    }
  }
  EXPECT_GT(outside, 0) << "a mask with no outside tests nothing";
}

struct DrawnCase {
  const char* what;
  std::function<void(skin::Skin&)> edit;
  std::function<std::size_t(const skin::Skin&)> picture;
  bool drawn;
};

TEST_F(StoredSkin, OnlyPicturesThatPiecesUseAreDrawn) {
  const DrawnCase cases[] = {
      {"mask", [](skin::Skin&) {}, [](const skin::Skin& s) { return s.frame.mask; }, false},
      {"frame", [](skin::Skin&) {}, [](const skin::Skin& s) { return s.frame.picture; }, true},
      {"client", [](skin::Skin&) {}, [](const skin::Skin& s) { return s.client.tile.picture; }, true},
      {"menu item", [](skin::Skin&) {}, [](const skin::Skin& s) { return s.popup.itemHighlighted.picture; }, true},
      {"push button", [](skin::Skin&) {}, [](const skin::Skin& s) { return s.button.faces[3].picture; }, true},
      {"title button", [](skin::Skin&) {}, [](const skin::Skin& s) { return s.titleBar.buttons[5].faces[2].picture; }, true},
      {"restore face", [](skin::Skin&) {}, [](const skin::Skin& s) { return s.titleBar.restore[1].picture; }, true},
      {"mask used by a piece", [](skin::Skin& s) { s.popup.divider.picture = s.frame.mask; },
       [](const skin::Skin& s) { return s.frame.mask; }, true},
      {"past the last picture", [](skin::Skin&) {}, [](const skin::Skin& s) { return s.pictures.size(); }, false},
  };
  for (const auto& c : cases) {
    skin::Skin skin = stored();
    c.edit(skin);
    EXPECT_EQ(skin::pictureDrawn(skin, c.picture(skin)), c.drawn) << c.what;
  }
}

// Damaged skins, each made from the stored one by a single change.
struct Damage {
  const char* name;
  std::function<Bytes()> make;
};

void PrintTo(const Damage& damage, std::ostream* out) { *out << damage.name; }

Bytes withText(const std::function<void(IniEdit&)>& edit) {
  Container c = skintest::storedContainer();
  IniEdit ini(c.text());
  edit(ini);
  c.setText(ini.text());
  return c.stream();
}

// One value of the description replaced.
std::function<Bytes()> setting(std::string section, std::string key, std::string value) {
  return [=] { return withText([&](IniEdit& e) { e.set(section, key, value); }); };
}

Bytes withContainer(const std::function<void(Container&)>& edit) {
  Container c = skintest::storedContainer();
  edit(c);
  return c.stream();
}

Bytes withPacked(const std::function<void(Bytes&)>& edit) {
  Bytes raw = skintest::storedContainer().pack();
  edit(raw);
  return skintest::deflateBytes(raw);
}

Bytes withStream(const std::function<void(Bytes&)>& edit) {
  Bytes stream = skintest::storedSkin();
  edit(stream);
  return stream;
}

Bytes withPicture(std::string_view name, const std::function<void(Bytes&)>& edit) {
  return withContainer([&](Container& c) { edit(c.entry(name).payload); });
}

// Sets one pixel of a picture payload to a grey.
void setPixel(Bytes& payload, int x, int y, std::uint8_t grey) {
  const int width = static_cast<int>(skintest::get(payload, 0, 2));
  const std::size_t at = 4 + (static_cast<std::size_t>(y) * width + x) * 4;
  for (int i = 0; i < 3; ++i) payload[at + i] = grey;
}

const Damage kDamages[] = {
    // The stream.
    {"Empty", [] { return Bytes{}; }},
    {"TruncatedStream", [] { return withStream([](Bytes& s) { s.resize(s.size() / 2); }); }},
    {"MissingChecksum", [] { return withStream([](Bytes& s) { s.resize(s.size() >= 4 ? s.size() - 4 : 0); }); }},
    {"WrongChecksum", [] { return withStream([](Bytes& s) { s.back() ^= 0x01; }); }},
    {"BadHeaderCheck", [] { return withStream([](Bytes& s) { s[1] = 0xDB; }); }},
    {"NotDeflate", [] { return withStream([](Bytes& s) { s[0] = 0x79; }); }},
    {"PresetDictionary", [] { return withStream([](Bytes& s) { s[1] = 0xF9; }); }},
    {"TrailingBytes", [] { return withStream([](Bytes& s) { s.push_back(0); }); }},
    {"InflateBomb", [] { return skintest::deflateBytes(Bytes(5 << 20, 0)); }},
    {"BombBehindAValidHeader", [] { return withPacked([](Bytes& raw) { raw.resize(raw.size() + (5 << 20)); }); }},
    // The container.
    {"WrongMagic", [] { return withContainer([](Container& c) { c.magic = "QVSL"; }); }},
    {"WrongVersion", [] { return withContainer([](Container& c) { c.version = 2; }); }},
    {"NoEntries", [] { return withContainer([](Container& c) { c.entries.clear(); }); }},
    {"CountTooHigh", [] { return withPacked([](Bytes& raw) { raw[6] += 1; }); }},
    {"CountTooLow", [] { return withPacked([](Bytes& raw) { raw[6] -= 1; }); }},
    {"EntryLongerThanTheContainer", [] { return withPacked([](Bytes& raw) { raw[8 + 4 + 1 + 4 + 3] = 0x7F; }); }},
    {"UnknownKind", [] { return withContainer([](Container& c) { c.entries[1].kind = "JPEG"; }); }},
    {"BadName", [] { return withContainer([](Container& c) { c.entries[1].name = "Frame"; }); }},
    {"EmptyName", [] { return withContainer([](Container& c) { c.entries[1].name.clear(); }); }},
    {"DuplicatePicture", [] { return withContainer([](Container& c) { c.entries.push_back(c.entries[1]); }); }},
    {"TwoDescriptions", [] { return withContainer([](Container& c) { c.entries.push_back(c.entries[0]); }); }},
    {"NoDescription", [] { return withContainer([](Container& c) { c.entries.erase(c.entries.begin()); }); }},
    {"TruncatedPicture", [] { return withPicture("client", [](Bytes& p) { p.pop_back(); }); }},
    {"PictureLongerThanItsHeader", [] { return withPicture("client", [](Bytes& p) { p.push_back(0); }); }},
    {"PictureWithoutHeader", [] { return withPicture("client", [](Bytes& p) { p.resize(3); }); }},
    {"ZeroWidthPicture", [] { return withPicture("client", [](Bytes& p) { p = skintest::picturePayload(0, 4, 0); }); }},
    {"HugeDeclaredPicture", [] { return withPicture("client", [](Bytes& p) { p[0] = p[1] = p[2] = p[3] = 0xFF; }); }},
    {"PictureOverTheSideLimit",
     [] { return withPicture("client", [](Bytes& p) { p = skintest::picturePayload(1025, 1, 0xFF); }); }},
    // The description.
    {"DescriptionNotText",
     [] { return withContainer([](Container& c) { c.setText(c.text().replace(3, 1, 1, '\0')); }); }},
    {"MissingElement", [] { return withText([](IniEdit& e) { e.removeSection("popup"); }); }},
    {"MissingTitleButton", [] { return withText([](IniEdit& e) { e.removeSection("titlebutton.close"); }); }},
    {"MissingKey", [] { return withText([](IniEdit& e) { e.remove("button", "fade"); }); }},
    {"MissingRestoreFace",
     [] { return withText([](IniEdit& e) { e.remove("titlebutton.maximize", "restore.hover"); }); }},
    {"UnknownKey", [] { return withText([](IniEdit& e) { e.append("shadow=1\n"); }); }},
    {"UnknownSection", [] { return withText([](IniEdit& e) { e.append("[shadow]\nsize=1\n"); }); }},
    {"DuplicateKey", [] { return withText([](IniEdit& e) { e.append("color=#000000\n"); }); }},
    {"DuplicateSection", [] { return withText([](IniEdit& e) { e.append("[caption]\n"); }); }},
    {"KeyWithoutValueSign", [] { return withText([](IniEdit& e) { e.append("color\n"); }); }},
    {"LettersForNumbers", setting("client", "rect", "a,b,c,d")},
    {"NegativeNumber", setting("client", "rect", "-1,0,32,32")},
    {"NumberTooBig", setting("client", "rect", "0,0,99999999,32")},
    {"TooFewNumbers", setting("client", "rect", "0,0,32")},
    {"EmptyRect", setting("client", "rect", "0,0,0,32")},
    {"RectOutsideItsPicture", setting("client", "rect", "1,0,32,32")},
    {"FaceOutsideItsPicture", setting("button", "disabled", "0,61,40,20")},
    {"UnknownPicture", setting("popup", "picture", "menu")},
    {"BadColour", setting("stdlabel", "color", "#00000G")},
    {"ColourChannelTooBig", setting("stdlabel", "color", "0,256,0")},
    {"BadFontStyle", setting("stdlabel", "font", "Arial,14,heavy")},
    {"ZeroFontHeight", setting("stdlabel", "font", "Arial,0,bold")},
    {"BadChoice", setting("frame", "edges", "mirror")},
    {"FadeTooLong", setting("caption", "fade", "60000")},
    {"BordersLeaveNothingToStretch", setting("frame", "borders", "108,30,108,7")},
    {"NoTitleBar", setting("frame", "borders", "7,0,7,7")},
    {"SidesOfTwoWidths", setting("frame", "borders", "7,30,9,7")},
    {"CaptionInsetTallerThanTheTitle", setting("caption", "inset", "6,20,6,10")},
    {"FacesOfDifferentSizes", setting("titlebutton.close", "hover", "18,108,17,18")},
    {"ButtonBelowTheTitleBar", setting("titlebutton.close", "offset", "8,13")},
    {"ButtonsOverlap", setting("titlebutton.close", "offset", "20,6")},
    {"ButtonsCrossInANarrowWindow", setting("titlebutton.system", "offset", "100,6")},
    {"PushFacesOfDifferentHeights", setting("button", "pressed", "0,40,40,19")},
    {"PushMarginsTooWide", setting("button", "margins", "20,20")},
    {"MenuItemsOfDifferentHeights", setting("popup", "item.hover", "32,0,16,19")},
    {"MaskOfAnotherSize",
     [] { return withPicture("frame.mask", [](Bytes& p) { p = skintest::picturePayload(216, 166, 0xFF); }); }},
    {"MaskNotBlackAndWhite", [] { return withPicture("frame.mask", [](Bytes& p) { setPixel(p, 3, 100, 0x80); }); }},
    {"MaskHoleInTheClientArea", [] { return withPicture("frame.mask", [](Bytes& p) { setPixel(p, 100, 100, 0); }); }},
};

class DamagedSkin : public ::testing::TestWithParam<Damage> {};

TEST_P(DamagedSkin, IsRejected) { EXPECT_FALSE(load(GetParam().make()).has_value()); }

INSTANTIATE_TEST_SUITE_P(Skins, DamagedSkin, ::testing::ValuesIn(kDamages),
                         [](const auto& param) { return std::string(param.param.name); });

// Each damage above must stand on its own: the same route without it loads.
TEST(LoadSkin, UndamagedRoutesLoad) {
  EXPECT_TRUE(load(skintest::storedContainer().stream()).has_value());
  EXPECT_TRUE(load(withText([](IniEdit&) {})).has_value());
  EXPECT_TRUE(load(withText([](IniEdit& e) { e.append("; a comment\n\n"); })).has_value());
  EXPECT_TRUE(load(withText([](IniEdit& e) { e.set("stdlabel", "color", "0,0,0"); })).has_value());
  EXPECT_TRUE(load(withPacked([](Bytes&) {})).has_value());
  EXPECT_TRUE(load(skintest::deflateBytes(skintest::storedContainer().pack(), Z_BEST_SPEED)).has_value());
  EXPECT_TRUE(load(withText([](IniEdit& e) { e.set("titlebutton.close", "offset", "8,12"); })).has_value());
  EXPECT_TRUE(load(withPicture("frame.mask", [](Bytes& p) { setPixel(p, 3, 100, 0); })).has_value());
}

TEST(LoadSkin, NullDataIsRejected) { EXPECT_FALSE(skin::loadSkin(nullptr, 10).has_value()); }

}  // namespace
