#include "skin/skin_geometry.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

using skin::Blit;
using win::Rect;

std::string show(const std::vector<Blit>& blits) {
  std::string out;
  for (const auto& b : blits) {
    out += "{" + std::to_string(b.source.left) + "," + std::to_string(b.source.top) + "," +
           std::to_string(b.source.right) + "," + std::to_string(b.source.bottom) + " > " +
           std::to_string(b.target.left) + "," + std::to_string(b.target.top) + "," + std::to_string(b.target.right) +
           "," + std::to_string(b.target.bottom) + "} ";
  }
  return out;
}

struct PatchCase {
  const char* what;
  Rect source;
  skin::Margins fixed;
  Rect target;
  skin::Fill fill;
  skin::Centre centre;
  std::vector<Blit> blits;
};

TEST(NinePatch, PartsInRowOrder) {
  using skin::Centre;
  using skin::Fill;
  const PatchCase cases[] = {
      {"stretched both ways",
       {0, 0, 10, 10},
       {2, 3, 4, 1},
       {100, 100, 120, 130},
       Fill::Stretch,
       Centre::Draw,
       {{{0, 0, 2, 3}, {100, 100, 102, 103}},
        {{2, 0, 6, 3}, {102, 100, 116, 103}},
        {{6, 0, 10, 3}, {116, 100, 120, 103}},
        {{0, 3, 2, 9}, {100, 103, 102, 129}},
        {{2, 3, 6, 9}, {102, 103, 116, 129}},
        {{6, 3, 10, 9}, {116, 103, 120, 129}},
        {{0, 9, 2, 10}, {100, 129, 102, 130}},
        {{2, 9, 6, 10}, {102, 129, 116, 130}},
        {{6, 9, 10, 10}, {116, 129, 120, 130}}}},
      {"centre left out",
       {0, 0, 10, 10},
       {2, 2, 2, 2},
       {0, 0, 10, 10},
       Fill::Stretch,
       Centre::Skip,
       {{{0, 0, 2, 2}, {0, 0, 2, 2}},
        {{2, 0, 8, 2}, {2, 0, 8, 2}},
        {{8, 0, 10, 2}, {8, 0, 10, 2}},
        {{0, 2, 2, 8}, {0, 2, 2, 8}},
        {{8, 2, 10, 8}, {8, 2, 10, 8}},
        {{0, 8, 2, 10}, {0, 8, 2, 10}},
        {{2, 8, 8, 10}, {2, 8, 8, 10}},
        {{8, 8, 10, 10}, {8, 8, 10, 10}}}},
      {"width only: three parts",
       {10, 20, 50, 40},
       {4, 0, 4, 0},
       {0, 0, 100, 20},
       Fill::Stretch,
       Centre::Draw,
       {{{10, 20, 14, 40}, {0, 0, 4, 20}}, {{14, 20, 46, 40}, {4, 0, 96, 20}}, {{46, 20, 50, 40}, {96, 0, 100, 20}}}},
      {"target narrower than the fixed ends",
       {0, 0, 10, 4},
       {4, 0, 4, 0},
       {0, 0, 6, 4},
       Fill::Stretch,
       Centre::Draw,
       {{{0, 0, 4, 4}, {0, 0, 4, 4}}, {{8, 0, 10, 4}, {4, 0, 6, 4}}}},
      {"tiled edges",
       {0, 0, 6, 3},
       {2, 0, 2, 0},
       {0, 0, 9, 3},
       Fill::Tile,
       Centre::Draw,
       {{{0, 0, 2, 3}, {0, 0, 2, 3}},
        {{2, 0, 4, 3}, {2, 0, 4, 3}},
        {{2, 0, 4, 3}, {4, 0, 6, 3}},
        {{2, 0, 3, 3}, {6, 0, 7, 3}},
        {{4, 0, 6, 3}, {7, 0, 9, 3}}}},
      {"empty target", {0, 0, 10, 10}, {2, 2, 2, 2}, {5, 5, 5, 9}, Fill::Stretch, Centre::Draw, {}},
  };
  for (const auto& c : cases) {
    const auto blits = skin::ninePatch(c.source, c.fixed, c.target, c.fill, c.centre);
    EXPECT_EQ(blits, c.blits) << c.what << ": " << show(blits);
  }
}

// However large or small the target, the parts cover it once each.
TEST(NinePatch, PartsTileTheTargetExactly) {
  const Rect source{3, 5, 19, 17};
  const skin::Margins fixed{4, 2, 5, 3};
  for (skin::Fill fill : {skin::Fill::Stretch, skin::Fill::Tile}) {
    for (int w : {0, 1, 4, 9, 10, 16, 37}) {
      for (int h : {1, 3, 5, 12, 29}) {
        const Rect target{-2, 7, -2 + w, 7 + h};
        std::vector<int> hits(static_cast<std::size_t>(w * h), 0);
        for (const auto& b : skin::ninePatch(source, fixed, target, fill)) {
          EXPECT_GE(b.source.left, source.left);
          EXPECT_GE(b.source.top, source.top);
          EXPECT_LE(b.source.right, source.right);
          EXPECT_LE(b.source.bottom, source.bottom);
          if (fill == skin::Fill::Tile) {
            EXPECT_GE(b.source.width(), b.target.width());
            EXPECT_GE(b.source.height(), b.target.height());
          }
          for (int y = b.target.top; y < b.target.bottom; ++y) {
            for (int x = b.target.left; x < b.target.right; ++x) {
              ASSERT_TRUE(x >= target.left && x < target.right && y >= target.top && y < target.bottom);
              ++hits[static_cast<std::size_t>((y - target.top) * w + (x - target.left))];
            }
          }
        }
        for (int hit : hits) ASSERT_EQ(hit, 1) << w << "x" << h;
      }
    }
  }
}

struct TileCase {
  const char* what;
  Rect source;
  Rect target;
  std::vector<Blit> blits;
};

TEST(Tiles, CutAtTheRightAndBottom) {
  const TileCase cases[] = {
      {"exact fit", {0, 0, 4, 4}, {10, 10, 14, 14}, {{{0, 0, 4, 4}, {10, 10, 14, 14}}}},
      {"cut last column and row",
       {2, 2, 6, 5},
       {0, 0, 6, 4},
       {{{2, 2, 6, 5}, {0, 0, 4, 3}},
        {{2, 2, 4, 5}, {4, 0, 6, 3}},
        {{2, 2, 6, 3}, {0, 3, 4, 4}},
        {{2, 2, 4, 3}, {4, 3, 6, 4}}}},
      {"smaller than the tile", {0, 0, 32, 32}, {7, 30, 9, 31}, {{{0, 0, 2, 1}, {7, 30, 9, 31}}}},
      {"empty target", {0, 0, 4, 4}, {3, 3, 3, 8}, {}},
      {"empty source", {0, 0, 0, 4}, {0, 0, 8, 8}, {}},
  };
  for (const auto& c : cases) {
    const auto blits = skin::tiles(c.source, c.target);
    EXPECT_EQ(blits, c.blits) << c.what << ": " << show(blits);
  }
}

TEST(ClientBlits, TilesFromTheDrawingOriginCutToTheArea) {
  skin::Skin skin;
  skin.client.tile.rect = {10, 20, 14, 24};  // a 4x4 tile
  skin.client.fill = skin::Fill::Tile;
  const struct {
    const char* what;
    Rect area;
    std::vector<Blit> blits;
  } cases[] = {
      {"on the grid", {4, 0, 8, 4}, {{{10, 20, 14, 24}, {4, 0, 8, 4}}}},
      {"off the grid: the tile's middle, as its neighbours would show",
       {2, 3, 6, 5},
       {{{12, 23, 14, 24}, {2, 3, 4, 4}},
        {{10, 23, 12, 24}, {4, 3, 6, 4}},
        {{12, 20, 14, 21}, {2, 4, 4, 5}},
        {{10, 20, 12, 21}, {4, 4, 6, 5}}}},
      {"left of the origin", {-2, 0, 1, 1}, {{{12, 20, 14, 21}, {-2, 0, 0, 1}}, {{10, 20, 11, 21}, {0, 0, 1, 1}}}},
      {"empty area", {5, 5, 5, 9}, {}},
  };
  for (const auto& c : cases) {
    const auto blits = skin::clientBlits(skin, c.area);
    EXPECT_EQ(blits, c.blits) << c.what << ": " << show(blits);
  }
  skin.client.fill = skin::Fill::Stretch;
  EXPECT_EQ(skin::clientBlits(skin, {2, 3, 50, 60}), (std::vector<Blit>{{{10, 20, 14, 24}, {2, 3, 50, 60}}}));
}

}  // namespace
