#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <ctime>
#include <vector>

#include "astro/astro.h"
#include "daynight/daynight.h"
#include "shading_check.h"

namespace {

using shading::CoastlineMap;
using shading::Record;

std::vector<int16_t> rows(const int16_t* table, int height) {
  return {table, table + height};
}

// The table a projection for s.now gives, from the sun's declination at that instant.
std::vector<int16_t> projectionAt(std::int64_t now) {
  const auto t = static_cast<std::time_t>(now);
  double ra, dec, rv, eclipticLon;
  sunpos(jtime(*std::gmtime(&t)), 0, &ra, &dec, &rv, &eclipticLon);
  std::vector<int16_t> table(kMapHeight);
  projillum(table.data(), kMapWidth, kMapHeight, dec);
  return table;
}

bool sameImage(const QImage& a, const QImage& b) {
  return a.sizeInBytes() == b.sizeInBytes() &&
         std::equal(a.constBits(), a.constBits() + a.sizeInBytes(), b.constBits());
}

TEST(ClockRecord, MakeClockContextsSetsUpTheOneRecord) {
  EXPECT_EQ(Current, nullptr) << "null until makeClockContexts";
  const auto before = static_cast<std::int64_t>(std::time(nullptr));
  makeClockContexts();
  const auto after = static_cast<std::int64_t>(std::time(nullptr));
  ASSERT_EQ(Current, &clockblock);
  EXPECT_EQ(clockblock.width, 640);
  EXPECT_EQ(clockblock.height, 320);
  EXPECT_EQ(clockblock.drawnCol, -1);
  EXPECT_EQ(clockblock.projectedAt, -1);
  EXPECT_GE(clockblock.now, before);
  EXPECT_LE(clockblock.now, after);
  ASSERT_NE(clockblock.table, nullptr);
  ASSERT_NE(clockblock.oldtable, nullptr);
  EXPECT_NE(clockblock.table, clockblock.oldtable);

  clockblock.now = 0;
  updTime(Current);
  EXPECT_GE(Current->now, before);

  // The record as set up, on its tables of undefined contents, shades the map at once.
  CoastlineMap map;
  updimage(*map.surface, Current);
  EXPECT_EQ(Current->projectedAt, Current->now);
  EXPECT_EQ(map.strayFor(*Current), 0);
}

TEST(ClockRecord, SallocGivesMemoryOrExitsWithStatus1) {
  void* p = salloc(640);
  ASSERT_NE(p, nullptr);
  static_cast<char*>(p)[639] = 1;
  std::free(p);
  EXPECT_EXIT(salloc(-1), ::testing::ExitedWithCode(1), "out of memory");
}

// The first update always projects and draws the lit spans of the new table and nothing else,
// whatever the tables held before and however early the clock (a clock at 1970-01-01
// 00:10:00 or before used to skip the projection). A second update at the same time changes
// nothing.
TEST(Updimage, FirstUpdateDrawsTheProjectionAndASecondChangesNothing) {
  struct Case {
    const char* name;
    std::int64_t now;
  };
  const Case cases[] = {
      {"1970-01-01 00:00:00", 0},          {"1970-01-01 00:00:01", 1},
      {"1970-01-01 00:10:00", 600},        {"1970-01-01 00:10:01", 601},
      {"2000-01-01 12:00:00", 946728000},  {"2026-06-21 00:00:00", 1782000000},
      {"2040-12-21 18:00:00", 2239725600},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    for (const int16_t garbage : {int16_t{7}, int16_t{320}, int16_t{-1}}) {
      CoastlineMap map;
      Record rec(c.now, garbage);
      updimage(*map.surface, &rec.s);
      EXPECT_EQ(rec.s.projectedAt, c.now) << "garbage " << garbage;
      EXPECT_THAT(rows(rec.s.table, kMapHeight), ::testing::ElementsAreArray(projectionAt(c.now)));
      EXPECT_EQ(rows(rec.s.oldtable, kMapHeight), rows(rec.s.table, kMapHeight));
      EXPECT_GE(rec.s.drawnCol, 0);
      EXPECT_EQ(map.strayFor(rec.s), 0) << "garbage " << garbage;

      const QImage drawn = map.image().copy();
      const struct {
        std::int64_t projectedAt;
        const int16_t* table;
        int16_t drawnCol;
      } first{rec.s.projectedAt, rec.s.table, rec.s.drawnCol};
      updimage(*map.surface, &rec.s);
      EXPECT_TRUE(sameImage(map.image(), drawn));
      EXPECT_EQ(rec.s.projectedAt, first.projectedAt);
      EXPECT_EQ(rec.s.table, first.table) << "no projection, no swap";
      EXPECT_EQ(rec.s.drawnCol, first.drawnCol);
    }
  }
}

TEST(Updimage, SubSunColumn) {
  struct Case {
    const char* name;
    std::int64_t now;
    int16_t want;
  };
  const Case cases[] = {
      {"2000-01-01 12:00:00 (meridian 180.832)", 946728000, 321},
      // Past 2^31 seconds: a 32-bit clock would have wrapped to 1903.
      {"2040-01-01 12:00:00", 2208945600, 321},
  };
  for (const Case& c : cases) {
    CoastlineMap map;
    Record rec(c.now);
    updimage(*map.surface, &rec.s);
    EXPECT_EQ(rec.s.drawnCol, c.want) << c.name;
  }
}

// A projection is due only once the clock is strictly more than 600 s away from the last one,
// forward or backward: a clock set back half a year must not keep the other season's outline
// until it has caught up again.
TEST(Updimage, ProjectsOnlyAfterMoreThanTenMinutes) {
  const std::int64_t start = 1773964800;  // 2026-03-20 00:00:00
  struct Case {
    std::int64_t advance;
    bool projects;
  };
  const Case cases[] = {{10, false},  {600, false},  {601, true},   {-10, false},   {-600, false},
                        {-601, true}, {-3600, true}, {86400, true}, {-86400, true}, {-183 * 86400, true}};
  for (const Case& c : cases) {
    CoastlineMap map;
    Record rec(start);
    updimage(*map.surface, &rec.s);
    rec.s.now = start + c.advance;
    updimage(*map.surface, &rec.s);
    EXPECT_EQ(rec.s.projectedAt, c.projects ? start + c.advance : start) << "advance " << c.advance;
    EXPECT_EQ(rows(rec.s.table, kMapHeight), projectionAt(c.projects ? start + c.advance : start))
        << "advance " << c.advance;
    EXPECT_EQ(map.strayFor(rec.s), 0) << "advance " << c.advance;
  }
}

// At T, T + 1 day and T + 2 days + 10 s the sub-sun column is the same (619), while the
// declination crosses the equator (-0.23, +0.17, +0.57 degrees), so the three projections
// differ. The projection at T + 1 day waits for a move; ten seconds later the clock is set
// one day forward and a second projection comes before that move. The table on the raster
// must survive it, and the eventual move must leave no stray pixel.
TEST(Updimage, ClockJumpBeforeAMoveLeavesNoStrayPixels) {
  const std::int64_t T = 1773967970;  // 2026-03-20 00:52:50
  CoastlineMap map;
  Record rec(T);
  updimage(*map.surface, &rec.s);
  const int16_t col = rec.s.drawnCol;
  ASSERT_EQ(col, 619);
  const auto onRaster = rows(rec.s.oldtable, kMapHeight);
  const QImage drawn = map.image().copy();

  rec.s.now = T + 86400;
  updimage(*map.surface, &rec.s);
  ASSERT_EQ(rec.s.drawnCol, col) << "the scenario needs an unchanged column";
  ASSERT_EQ(rec.s.projectedAt, rec.s.now);
  ASSERT_NE(rows(rec.s.table, kMapHeight), onRaster) << "the scenario needs a new shape";
  EXPECT_TRUE(sameImage(map.image(), drawn)) << "a projection at an unchanged column is not drawn yet";

  rec.s.now = T + 86400 + 10 + 86400;
  updimage(*map.surface, &rec.s);
  ASSERT_EQ(rec.s.drawnCol, col);
  ASSERT_EQ(rec.s.projectedAt, rec.s.now);
  EXPECT_TRUE(sameImage(map.image(), drawn));
  EXPECT_EQ(rows(rec.s.oldtable, kMapHeight), onRaster) << "oldtable still describes the raster";
  EXPECT_EQ(rows(rec.s.table, kMapHeight), projectionAt(rec.s.now));

  rec.s.now += 300;
  updimage(*map.surface, &rec.s);
  ASSERT_NE(rec.s.drawnCol, col);
  EXPECT_EQ(rows(rec.s.oldtable, kMapHeight), projectionAt(T + 2 * 86400 + 10));
  EXPECT_EQ(map.strayFor(rec.s), 0);
}

}  // namespace

// A record set up again for another height gets tables of that height: an update then writes
// and reads `height` rows of its own tables (the sanitizer build catches any overrun), and the
// window's record is not touched by a record of someone else's.
TEST(ClockRecord, EveryRecordOwnsTablesOfItsOwnHeight) {
  makeClockContexts();
  const int16_t* windowTable = clockblock.table;

  clockstate s;
  makeClockContext(&s, kMapWidth, 4);
  makeClockContext(&s, kMapWidth, kMapHeight);
  CoastlineMap map;
  s.now = 1782043200;  // 2026-06-21T12:00:00Z
  updimage(*map.surface, &s);
  EXPECT_EQ(map.strayFor(s), 0);
  EXPECT_NE(s.table, windowTable);
  EXPECT_EQ(clockblock.table, windowTable);
  EXPECT_EQ(clockblock.drawnCol, -1) << "the window's record is left alone";
}
