// Drawing of the map and the time band onto a surface; see clockface.h.
#include "clockface/clockface.h"

#include <QFontInfo>
#include <algorithm>
#include <memory>
#include <optional>
#include <utility>

#include "bitmaps/bitmaps.h"
#include "surface/metrics.h"

namespace clockface {

namespace {

// Room for the time line: updtext writes at most 79 characters and the NUL.
constexpr int kLineChars = 80;

// Where the line sits on the band raster, pixels from its top left; the same margins are
// added to the measured line when the band is stretched, so the line fills the band.
constexpr int kTextLeft = 5;
constexpr int kTextTop = 2;

// Marks a zone abbreviation that was cut short (U+2026, UTF-8).
constexpr std::string_view kEllipsis = "\u2026";

// The zone's abbreviation in a line as updtext writes it, as (first byte, length):
// "HH:MM:SS ZONE Www DD Mmm YY     HH:MM:SS UTC Www DD Mmm YY". The local half ends at the
// last five-space gap and its last four words are the date, so the zone is what lies between
// the time and the date, whatever letters it has. Empty for a line of another shape.
std::optional<std::pair<std::size_t, std::size_t>> zoneSpan(std::string_view line) {
  constexpr std::size_t kZoneStart = 9;  // after "HH:MM:SS "
  const std::size_t gap = line.rfind("     ");
  if (gap == std::string_view::npos || gap <= kZoneStart || line[kZoneStart - 1] != ' ') return std::nullopt;
  std::size_t dateStart = gap;
  for (int word = 0; word < 4; ++word) {
    dateStart = line.rfind(' ', dateStart - 1);
    if (dateStart == std::string_view::npos || dateStart < kZoneStart) return std::nullopt;
  }
  return std::make_pair(kZoneStart, dateStart - kZoneStart);
}

// Width of text in font f, pixels, as the surfaces draw it.
int widthIn(const QFont& f, std::string_view text) {
  auto probe = platform::Surface::createCompatible();
  probe->setFont(f);
  return probe->textExtent(text).cx;
}

// f one step smaller, or empty when it is at the smallest size already. Point sizes step by
// one point down to kMinBandPoints; a font set in pixels steps by one pixel down to the pixel
// size of kMinBandPoints.
std::optional<QFont> smaller(const QFont& f) {
  QFont g = f;
  if (f.pointSizeF() > 0) {
    if (f.pointSizeF() <= kMinBandPoints) return std::nullopt;
    g.setPointSizeF(std::max<double>(kMinBandPoints, f.pointSizeF() - 1));
    return g;
  }
  QFont least = f;
  least.setPointSizeF(kMinBandPoints);
  if (f.pixelSize() <= QFontInfo(least).pixelSize()) return std::nullopt;
  g.setPixelSize(f.pixelSize() - 1);
  return g;
}

}  // namespace

std::string bandText(const clockstate* s) {
  char line[kLineChars] = {};
  updtext(line, s);
  return line;
}

BandLine fitBandLine(std::string_view line, const QFont& base, int maxWidth) {
  BandLine fitted{std::string(line), base, widthIn(base, line)};
  while (fitted.width > maxWidth) {
    const std::optional<QFont> next = smaller(fitted.font);
    if (!next) break;
    fitted.font = *next;
    fitted.width = widthIn(fitted.font, line);
  }
  if (fitted.width <= maxWidth) return fitted;

  // At the smallest size: the zone gives way, a letter at a time, and then goes with its space.
  const auto zone = zoneSpan(line);
  if (!zone) return fitted;
  const auto [start, length] = *zone;
  const std::string_view head = line.substr(0, start);
  const std::string_view tail = line.substr(start + length);  // " Www DD Mmm YY     ..."
  for (std::size_t keep = length; keep-- > 0;) {
    std::string text = std::string(head) + std::string(line.substr(start, keep)) + std::string(kEllipsis) +
                       std::string(tail);
    const int w = widthIn(fitted.font, text);
    if (w <= maxWidth) {
      fitted.text = std::move(text);
      fitted.width = w;
      return fitted;
    }
  }
  fitted.text = std::string(head.substr(0, start - 1)) + std::string(tail);
  fitted.width = widthIn(fitted.font, fitted.text);
  return fitted;
}

int unscaledBandHeight() {
  return platform::GetSystemMetrics(platform::Metric::MenuBarHeight) + 5;
}

int bandOnScreen(int bandHeight, int clientHeight) {
  // The band keeps its share of the default client height (bandHeight of bandHeight + 320
  // rows) at every size; the cast truncates toward zero.
  const double share = static_cast<double>(bandHeight) / static_cast<double>(bandHeight + kMapHeight);
  return static_cast<int>(share * static_cast<double>(clientHeight));
}

QRect mapArea(int clientWidth, int clientHeight, bool showTime, int bandHeight) {
  const int b = showTime ? bandOnScreen(bandHeight, clientHeight) : 0;
  return QRect(0, 0, std::max(0, clientWidth), std::max(0, clientHeight - b));
}

std::vector<int> wrapShifts(const QRect& area, double x, double reach) {
  std::vector<int> shifts = {0};
  if (x - reach < area.left()) shifts.push_back(area.width());
  if (x + reach > area.left() + area.width()) shifts.push_back(-area.width());
  return shifts;
}

void drawImage(platform::Surface& dc, int clientWidth, int clientHeight, platform::Raster& map, bool showTime,
               int bandHeight, platform::RasterOp op) {
  auto mem = platform::Surface::createCompatible();
  mem->attach(&map);
  const int b = showTime ? bandOnScreen(bandHeight, clientHeight) : 0;
  dc.stretchCopy(0, 0, clientWidth, clientHeight - b, *mem, 0, 0, kMapWidth, kMapHeight, op);
  mem->attach(nullptr);
}

void drawText(platform::Surface& dc, int clientWidth, int clientHeight, platform::Raster& band, bool showTime,
              int bandHeight, platform::RasterOp op, const clockstate* s) {
  if (!showTime) return;
  const int b = bandOnScreen(bandHeight, clientHeight);

  char line[kLineChars] = {};
  updtext(line, s);
  // Measured in the window's font, not the memory surface's: the source rectangle is what the
  // window would need for the line, whatever font the band raster was written in.
  const platform::Size extent = dc.textExtent(line);

  auto mem = platform::Surface::createCompatible();
  mem->setTextColour(platform::rgb(255, 0, 0));
  mem->setBackgroundColour(platform::kLightGrey);
  if (extent.cx + 2 * kTextLeft <= band.width()) {
    mem->attach(&band);
    PaintTo(*mem, static_cast<int16_t>(kMapWidth), static_cast<int16_t>(bandHeight), platform::kLightGrey);
    mem->textOut(kTextLeft, kTextTop, line);
    dc.stretchCopy(0, clientHeight - b, clientWidth, b, *mem, 0, 0, extent.cx + 2 * kTextLeft,
                   extent.cy + 2 * kTextTop, op);
    mem->attach(nullptr);
    return;
  }

  // Too wide for the band raster (a large desktop font): a smaller font, and the rows of the
  // window's font around it, so that the band keeps its height and the text its proportions.
  const BandLine fitted = fitBandLine(line, dc.font(), band.width() - 2 * kTextLeft);
  const int sourceWidth = fitted.width + 2 * kTextLeft;
  // A line that fits nowhere at the smallest size gets a raster of its own; one column more
  // than it needs keeps the outline's right edge out of the copy, as on the band raster.
  std::unique_ptr<platform::Raster> wide;
  platform::Raster* target = &band;
  if (sourceWidth > band.width()) {
    constexpr int kWidest = 32767;  // the outline's 16-bit right edge
    wide = platform::Raster::createColour(std::min(sourceWidth + 1, kWidest), band.height());
    target = wide.get();
  }
  mem->attach(target);
  PaintTo(*mem, static_cast<int16_t>(target->width()), static_cast<int16_t>(bandHeight),
          platform::kLightGrey);
  mem->setFont(fitted.font);
  const int textHeight = mem->textExtent(fitted.text).cy;
  mem->textOut(kTextLeft, kTextTop + (extent.cy - textHeight) / 2, fitted.text);
  dc.stretchCopy(0, clientHeight - b, clientWidth, b, *mem, 0, 0, sourceWidth, extent.cy + 2 * kTextTop, op);
  mem->attach(nullptr);
}

}  // namespace clockface
