// Twilight classes: of one altitude, and of every pixel of an equirectangular world map.
#include <erfa.h>
#include <erfam.h>

#include <array>
#include <cmath>
#include <cstddef>
#include <new>
#include <stdexcept>
#include <string>
#include <vector>

#include "sky/sky.h"

namespace sky {

// Bounds are tried from the highest down, so the first one reached decides and a bound belongs to
// its lighter class: -6.0 gives Civil, -6.1 Nautical. NaN fails each test and ends as Night.
Light lightOf(double altitude) {
  if (altitude >= kHorizon) return Light::Day;
  if (altitude >= kCivil) return Light::Civil;
  if (altitude >= kNautical) return Light::Nautical;
  if (altitude >= kAstronomical) return Light::Astronomical;
  return Light::Night;
}

std::uint8_t pgmValue(Light light) {
  static constexpr std::array<std::uint8_t, 5> kValue = {0, 57, 113, 170, 255};
  const auto i = static_cast<std::size_t>(light);
  // A value outside the enumerators gets 0, the same byte as Night, instead of reading past the
  // table.
  return i < kValue.size() ? kValue[i] : 0;
}

std::string pgmBytes(std::span<const Light> classes, int width, int height) {
  if (width < 1 || height < 1) return {};
  const auto w = static_cast<std::size_t>(width), h = static_cast<std::size_t>(height);
  // With 10 classes for a 4 x 3 picture, 10 / 4 = 2 is below 3, so it is refused. The size check
  // above keeps w from being zero.
  if (classes.size() / w < h) return {};  // classes.size() < w * h, without overflow
  const std::string header = "P5\n" + std::to_string(width) + " " + std::to_string(height) + "\n255\n";
  std::string bytes;
  try {
    // Reserving header and pixels together makes a picture too large for memory fail here, before
    // the fill starts.
    bytes.reserve(header.size() + w * h);
  } catch (const std::bad_alloc&) {
    return {};
  } catch (const std::length_error&) {
    return {};
  }
  bytes = header;
  for (std::size_t i = 0; i < w * h; ++i) bytes.push_back(static_cast<char>(pgmValue(classes[i])));
  return bytes;
}

bool fillLight(Geo subsolar, int width, int height, std::span<Light> out) {
  if (width < 1 || height < 1) return false;
  const auto w = static_cast<std::size_t>(width);
  const auto h = static_cast<std::size_t>(height);
  if (out.size() / w < h) return false;  // out.size() < w * h, without overflow
  std::vector<double> cosLon;            // cos(lon - lon_sub) of each column
  try {
    // Allocated before the first write to out, so a failure leaves the caller's raster as it was.
    cosLon.resize(w);
  } catch (const std::bad_alloc&) {
    return false;
  }
  const double dx = 360.0 / width;
  for (std::size_t x = 0; x < w; ++x) {
    // The half step takes the column's centre: with width 4, dx is 90 and the columns stand at
    // -135, -45, 45 and 135.
    const double lon = -180.0 + (static_cast<double>(x) + 0.5) * dx;
    // Cosine repeats every 360 degrees, so the difference needs no wrapping at the date line.
    cosLon[x] = std::cos((lon - subsolar.lon) * ERFA_DD2R);
  }
  // The class is the number of bounds the altitude reaches (Light's values count them).
  const double sinBound[4] = {std::sin(kAstronomical * ERFA_DD2R), std::sin(kNautical * ERFA_DD2R),
                              std::sin(kCivil * ERFA_DD2R), std::sin(kHorizon * ERFA_DD2R)};
  const double sinDec = std::sin(subsolar.lat * ERFA_DD2R), cosDec = std::cos(subsolar.lat * ERFA_DD2R);
  const double dy = 180.0 / height;
  for (std::size_t y = 0; y < h; ++y) {
    const double lat = (90.0 - (static_cast<double>(y) + 0.5) * dy) * ERFA_DD2R;
    const double a = std::sin(lat) * sinDec;
    const double b = std::cos(lat) * cosDec;
    Light* row = out.data() + y * w;
    for (std::size_t x = 0; x < w; ++x) {
      // Sine rises steadily from -90 to 90 degrees, so comparing sines orders points just as
      // comparing altitudes would.
      const double s = a + b * cosLon[x];
      // For s = -0.15 the bounds near -0.309 and -0.208 are reached, those near -0.105 and -0.015
      // are not: the sum 2 is Nautical. Renumbering Light would break this.
      row[x] = static_cast<Light>((s >= sinBound[0]) + (s >= sinBound[1]) + (s >= sinBound[2]) +
                                  (s >= sinBound[3]));
    }
  }
  return true;
}

}  // namespace sky
