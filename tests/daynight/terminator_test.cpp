#include <gtest/gtest.h>

#include <algorithm>
#include <numeric>
#include <string>
#include <vector>

#include "daynight/daynight.h"
#include "shading_check.h"
#include "surface/surface.h"

namespace {

using platform::Colour;

// A surface with pixels of its own that records every read and write in order. Its
// background is a pattern, so that an inversion cannot pass for a plain set; a lit pixel reads
// back as 0x000001, which must count as "not black" just as white does.
class TraceSurface : public platform::Surface {
 public:
  struct Access {
    bool write;
    int x, y;
  };

  TraceSurface(int width, int height) : width_(width), white_(static_cast<std::size_t>(width * height)) {
    for (int y = 0; y < height; ++y)
      for (int x = 0; x < width; ++x) white_[index(x, y)] = background(x, y);
  }

  static bool background(int x, int y) { return (5 * x + 3 * y) % 7 < 3; }

  Colour getPixel(int x, int y) const override {
    log.push_back({false, x, y});
    return white_[index(x, y)] ? Colour{0x000001} : platform::kBlack;
  }
  void setPixel(int x, int y, Colour c) override {
    log.push_back({true, x, y});
    white_[index(x, y)] = c == platform::kWhite;
  }
  bool white(int x, int y) const { return white_[index(x, y)]; }
  // Inverts the lit span of half-width w at column col in row y directly, without the engine.
  void paint(int y, int w, int col) {
    for (int x = 0; x < width_; ++x)
      if (shading::lit(w, col, x, width_)) white_[index(x, y)] = !white_[index(x, y)];
  }

  mutable std::vector<Access> log;

 private:
  std::size_t index(int x, int y) const { return static_cast<std::size_t>(y * width_ + x); }
  int width_;
  std::vector<bool> white_;
};

// Columns of row y inverted according to the log, in order; fails unless every access is a
// read of a pixel immediately followed by a write of the same pixel, all in row y.
std::vector<int> invertedColumns(const TraceSurface& surface, int y) {
  std::vector<int> columns;
  const auto& log = surface.log;
  for (std::size_t i = 0; i < log.size(); i += 2) {
    const bool paired = i + 1 < log.size() && !log[i].write && log[i + 1].write && log[i].x == log[i + 1].x &&
                        log[i].y == log[i + 1].y;
    EXPECT_TRUE(paired) << "access " << i << " is not a read followed by a write of the same pixel";
    EXPECT_EQ(log[i].y, y) << "access " << i;
    if (!paired) break;
    columns.push_back(log[i].x);
  }
  return columns;
}

std::vector<int> range(int first, int last) {
  std::vector<int> v(static_cast<std::size_t>(last - first + 1));
  std::iota(v.begin(), v.end(), first);
  return v;
}

std::vector<int> join(std::vector<int> a, const std::vector<int>& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

TEST(Xspan, InvertsEachPixelOnceInOrderWrappingAtTheRightEdge) {
  struct Case {
    const char* name;
    int16_t left, count;
    std::vector<int> want;
  };
  const Case cases[] = {
      {"count 0 touches nothing", 17, 0, {}},
      {"inside the row", 10, 3, {10, 11, 12}},
      {"up to the right edge", 637, 3, {637, 638, 639}},
      {"600 + 100 wraps to 0 .. 59", 600, 100, join(range(600, 639), range(0, 59))},
      {"left beyond width is reduced first", 1240, 100, join(range(600, 639), range(0, 59))},
      {"whole row from the middle", 320, 640, join(range(320, 639), range(0, 319))},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TraceSurface surface(640, 4);
    xspan(surface, 2, c.left, c.count, 640);
    EXPECT_EQ(invertedColumns(surface, 2), c.want);
    for (int x = 0; x < 640; ++x) {
      const bool inverted = std::find(c.want.begin(), c.want.end(), x) != c.want.end();
      ASSERT_EQ(surface.white(x, 2), TraceSurface::background(x, 2) != inverted) << "column " << x;
    }
  }
}

// Every single-row change of state on small rasters, wrapped or not, including the column
// width itself (a meridian of exactly 360 degrees): moveterm must leave the clean row with
// the new lit span inverted, whatever was there before.
TEST(Moveterm, AnyRowStateToAnyOtherMatchesACleanDrawing) {
  for (const int width : {8, 10}) {
    std::vector<int> halfWidths = {-3, -1};
    for (int w = 1; w <= width / 2; ++w) halfWidths.push_back(w);
    long failures = 0;
    for (const int oldW : halfWidths)
      for (int oldCol = -1; oldCol <= width; ++oldCol) {
        if (oldCol < 0 && oldW >= 0) continue;  // a lit row always comes with a column
        for (const int newW : halfWidths)
          for (int newCol = 0; newCol <= width; ++newCol) {
            TraceSurface surface(width, 1);
            surface.paint(0, oldW, oldCol);
            const int16_t table[1] = {static_cast<int16_t>(newW)};
            int16_t oldtable[1] = {static_cast<int16_t>(oldW)};
            moveterm(surface, table, static_cast<int16_t>(newCol), oldtable, static_cast<int16_t>(oldCol),
                     static_cast<int16_t>(width), 1);
            std::string got, want;
            for (int x = 0; x < width; ++x) {
              got += surface.white(x, 0) ? '#' : '.';
              want += TraceSurface::background(x, 0) != shading::lit(newW, newCol, x, width) ? '#' : '.';
            }
            const bool ok = got == want && oldtable[0] == newW;
            if (!ok && ++failures <= 10) {
              ADD_FAILURE() << "width " << width << ": (" << oldW << " at " << oldCol << ") -> (" << newW
                            << " at " << newCol << "): want " << want << " got " << got << ", oldtable "
                            << oldtable[0];
            }
            invertedColumns(surface, 0);  // one read and one write per inverted pixel
          }
      }
    EXPECT_EQ(failures, 0) << "width " << width;
  }
}

TEST(Moveterm, InvertsOnlyTheChangedPixelsInOrder) {
  struct Case {
    const char* name;
    int16_t oldW, oldCol, newW, newCol;
    std::vector<int> want;  // columns inverted, in order
  };
  const Case cases[] = {
      {"fully lit stays untouched", 320, 300, 320, 17, {}},
      {"unlit stays untouched", -1, 300, -5, 301, {}},
      {"half-width 100 moves 300 -> 301", 100, 300, 100, 301, {200, 400}},
      {"half-width 100 moves 301 -> 300", 100, 301, 100, 300, {400, 200}},
      {"grows by one in place", 100, 300, 101, 300, {199, 400}},
      {"shrinks by one in place", 101, 300, 100, 300, {199, 400}},
      {"appears across the left edge", -1, -1, 2, 0, {638, 639, 0, 1}},
      {"disappears across the left edge", 2, 0, -1, 5, {638, 639, 0, 1}},
      {"moves across the right edge", 3, 638, 3, 639, {635, 1}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TraceSurface surface(640, 1);
    surface.paint(0, c.oldW, c.oldCol);
    const int16_t table[1] = {c.newW};
    int16_t oldtable[1] = {c.oldW};
    moveterm(surface, table, c.newCol, oldtable, c.oldCol, 640, 1);
    EXPECT_EQ(invertedColumns(surface, 0), c.want);
    EXPECT_EQ(oldtable[0], c.newW) << "oldtable copies table";
  }
}

// The engine's own use: a table drawn from nothing, then moved by every amount and back. A
// move by one column costs two inversions on each partly lit row and none elsewhere.
TEST(Moveterm, DrawnFromNothingThenMovedByAnyAmount) {
  const std::vector<int16_t> table = {320, 320, 319, 250, 160, 100, 37, 2, 1, -1, -1, 5, 160, 318, 320, 1};
  const auto height = static_cast<int16_t>(table.size());
  const int partlyLit = 11;
  TraceSurface surface(640, height);
  std::vector<int16_t> oldtable(table.size(), -1);
  const int16_t start = 37;

  const auto check = [&](int col, const char* when) {
    long wrong = 0;
    for (int y = 0; y < height; ++y)
      for (int x = 0; x < 640; ++x)
        wrong +=
            surface.white(x, y) != (TraceSurface::background(x, y) != shading::lit(table[y], col, x, 640));
    EXPECT_EQ(wrong, 0) << when << " at column " << col;
    EXPECT_EQ(oldtable, table) << when;
  };

  moveterm(surface, table.data(), start, oldtable.data(), -1, 640, height);
  check(start, "first drawing");
  for (int amount = 1; amount < 640; ++amount) {
    const auto col = static_cast<int16_t>((start + amount) % 640);
    surface.log.clear();
    moveterm(surface, table.data(), col, oldtable.data(), start, 640, height);
    if (amount == 1) {
      EXPECT_EQ(surface.log.size(), 4u * partlyLit) << "one-column move";
    }
    check(col, "moved");
    moveterm(surface, table.data(), start, oldtable.data(), col, 640, height);
    check(start, "moved back");
    if (HasFailure()) break;
  }
}

}  // namespace
