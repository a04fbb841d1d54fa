// Day/night engine: the clock record, the projection of the lit region into a half-width
// table, the redraw of the shading on the map raster, and the text of the time band.
//
// Half-width table: one int16_t per raster row (row 0 = north). -1 (any negative value):
// unlit; 1 .. width/2 - 1: lit over 2*value pixels centred on the sub-sun column; width/2:
// fully lit. 0 never occurs.
#pragma once

#include <cstdint>
#include <ctime>
#include <memory>

namespace platform {
class Surface;
}

// State of the day/night display: the window keeps one (clockblock), and anything else that
// draws the shading (the renderer, tests) keeps a record of its own. A record owns its two
// tables, which always hold `height` entries: a record set up for another height gets new
// ones, so no table is ever used for a raster it was not made for.
struct clockstate {
  int16_t width = 0;              // raster width, pixels
  int16_t height = 0;             // raster height, rows
  int16_t drawnCol = -1;          // sub-sun column of the shading on the raster; -1 while nothing is drawn
  int16_t* table = nullptr;       // half-widths wanted; equal to oldtable except while a projection
                                  // waits for the next move of the column
  int16_t* oldtable = nullptr;    // half-widths on the raster, once something is drawn
  std::int64_t now = 0;           // seconds since 1970-01-01 00:00 UTC (64-bit: past 2038)
  std::int64_t projectedAt = -1;  // value of now at the last projection; -1 while none was made

  clockstate() = default;
  clockstate(const clockstate&) = delete;
  clockstate& operator=(const clockstate&) = delete;

 private:
  friend void makeClockContext(clockstate* s, int16_t width, int16_t height);
  struct Free {
    void operator()(int16_t* p) const;
  };
  // The storage table and oldtable point into (each into its own block; they trade places).
  std::unique_ptr<int16_t, Free> first_, second_;
};

extern clockstate clockblock;
extern clockstate* Current;

// Current = makeClockContext(640, 320).
void makeClockContexts();
// Sets up s for a width x height raster (height 1 .. 16383): nothing drawn, no projection,
// now from the clock, two tables of height entries with undefined contents (the ones s had
// when its height is unchanged, else new ones from salloc).
void makeClockContext(clockstate* s, int16_t width, int16_t height);
// makeClockContext(&clockblock, width, height); returns &clockblock.
clockstate* makeClockContext(int16_t width, int16_t height);
// s->now = the system clock, seconds since 1970.
void updTime(clockstate* s);
// Brings the shading of the raster attached to surface up to date for s->now. Projects a new
// table when none was made yet or s->now is more than 600 s after or before the last
// projection (the first call always projects); a new table reaches the raster together with the next
// change of the sub-sun column, which is redrawn by inverting only the pixels that change.
void updimage(platform::Surface& surface, clockstate* s);
// The sun as updimage works it out for now (seconds since 1970): the declination, degrees
// (-90 .. 90), and the longitude of the sub-sun meridian east of 180 W, degrees (0 .. 360),
// from which the sub-sun column of a raster w pixels wide is trunc(w / 360 * meridian). For
// drawings at other sizes; thread-safe. False for an instant outside the C library's calendar.
bool shadingSun(std::int64_t now, double* dec, double* meridian);
// n bytes from the heap; reports and exits with status 1 when none are left.
void* salloc(int16_t n);

// Fills table[0 .. height-1] with the lit half-widths for solar declination dec (degrees,
// -90 .. 90) on a width x height equirectangular raster (width even, >= 2; height >= 2).
// Traces the terminator at 101 points from t = -pi/2 in steps of pi/100 (the last point taken
// on pi/2), interpolates linearly between the rows they reach, and marks the rows nearest the
// pole of continuous daylight fully lit. Writes nothing outside the table; allocates nothing.
void projillum(int16_t* table, int16_t width, int16_t height, double dec);

// Inverts count pixels of row y from column left mod width rightward, wrapping at width.
void xspan(platform::Surface& surface, int16_t y, int16_t left, int16_t count, int16_t width);
// Redraws the raster from (oldtable, oldCol) to (table, newCol); leaves oldtable == table.
void moveterm(platform::Surface& surface, const int16_t* table, int16_t newCol, int16_t* oldtable,
              int16_t oldCol, int16_t width, int16_t height);

// Weekday (0 = Sunday) and month (0 = January) abbreviations of the time band.
extern const char* const Wdayname[7];
extern const char* const Monname[12];
// Writes the time band line (local time with zone, then UTC) for s->now into buffer, which
// holds 80 characters; the line is cut to fit, NUL included.
void updtext(char* buffer, const clockstate* s);
