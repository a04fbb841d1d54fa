// The day's events for a place: solar noon, sunrise and sunset, and the three dawns and dusks.
#include <erfa.h>
#include <erfam.h>

#include <algorithm>
#include <cmath>
#include <vector>

#include "sky/sky_p.h"

namespace sky {
namespace {

constexpr double kHalfWindow = 43200.0;  // s either side of solar noon
constexpr double kStep = 300.0;          // s between altitude samples
constexpr int kHalfSamples = static_cast<int>(kHalfWindow / kStep);
constexpr double kRootTolerance = 0.1;                // s, bracket width at which bisection stops
constexpr double kTurnTolerance = 1.0;                // s, bracket width at which golden-section stops
constexpr double kSunHourRate = 360.0 / ERFA_DAYSEC;  // deg/s, the Sun's mean hour-angle rate

struct Sample {
  double t = 0;  // s since 1970
  double h = 0;  // the Sun's altitude, degrees
};

double altitude(double t, Geo place) {
  return detail::sunLocal(t, place).horizontal.altitude;
}

// The upper transit nearest to t0 by secant steps on the hour angle (its rate is 360 deg per
// solar day to within 0.1 %). The hour angle starts in [-180, 180), so the transit found is
// the one within about 12 h of t0.
double transitFrom(double t0, Geo place) {
  double t = t0;
  for (int i = 0; i < 10; ++i) {
    const double ha = detail::sunLocal(t, place).hourAngle * ERFA_DR2D;
    const double dt = -ha / kSunHourRate;
    t += dt;
    if (std::abs(dt) < 0.01) break;
  }
  return t;
}

double solarNoonNear(double utc, Geo place) {
  const double t = transitFrom(utc, place);
  if (std::abs(t - utc) < 0.45 * ERFA_DAYSEC) return t;
  // Near the lower transit the solar day's length (86400 s +- 30 s) decides which of two
  // transits is nearer: look at the other one too.
  const double other = transitFrom(t > utc ? t - ERFA_DAYSEC : t + ERFA_DAYSEC, place);
  return std::abs(other - utc) < std::abs(t - utc) ? other : t;
}

// The extremum of the altitude in [a, b] (a maximum if isMax), by golden-section search.
Sample turningPoint(double a, double b, bool isMax, Geo place) {
  constexpr double kInvPhi = 0.6180339887498949;  // (sqrt 5 - 1) / 2
  const double sign = isMax ? 1.0 : -1.0;
  double c = b - kInvPhi * (b - a), d = a + kInvPhi * (b - a);
  double fc = sign * altitude(c, place), fd = sign * altitude(d, place);
  while (b - a > kTurnTolerance) {
    if (fc > fd) {
      b = d;
      d = c;
      fd = fc;
      c = b - kInvPhi * (b - a);
      fc = sign * altitude(c, place);
    } else {
      a = c;
      c = d;
      fc = fd;
      d = a + kInvPhi * (b - a);
      fd = sign * altitude(d, place);
    }
  }
  return fc > fd ? Sample{c, sign * fc} : Sample{d, sign * fd};
}

// The crossing of threshold between two samples on either side of it, by bisection.
double crossing(Sample lo, Sample hi, double threshold, Geo place) {
  // Keep lo below the threshold and hi at or above it, whichever comes first in time.
  while (std::abs(hi.t - lo.t) > kRootTolerance) {
    const double tm = 0.5 * (lo.t + hi.t);
    const Sample m{tm, altitude(tm, place)};
    (m.h < threshold ? lo : hi) = m;
  }
  return 0.5 * (lo.t + hi.t);
}

// The last rising through threshold at or before noon, and the first setting after it.
void events(const std::vector<Sample>& nodes, std::size_t noon, double threshold, Geo place,
            std::optional<double>* dawn, std::optional<double>* dusk) {
  for (std::size_t i = noon; i > 0; --i) {
    const Sample& a = nodes[i - 1];
    const Sample& b = nodes[i];
    if (a.h < threshold && b.h >= threshold) {
      *dawn = crossing(a, b, threshold, place);
      break;
    }
  }
  for (std::size_t i = noon; i + 1 < nodes.size(); ++i) {
    const Sample& a = nodes[i];
    const Sample& b = nodes[i + 1];
    if (a.h >= threshold && b.h < threshold) {
      *dusk = crossing(b, a, threshold, place);
      break;
    }
  }
}

}  // namespace

DayEvents dayEvents(double utc, Geo place) {
  DayEvents d;
  d.solarNoon = solarNoonNear(utc, place);

  // Samples over noon +- 12 h, then the turning points between them: between two
  // consecutive nodes the altitude is monotonic, so every crossing lies between two nodes
  // on either side of the threshold.
  std::vector<Sample> samples;
  samples.reserve(2 * kHalfSamples + 1);
  for (int k = -kHalfSamples; k <= kHalfSamples; ++k) {
    const double t = d.solarNoon + k * kStep;
    samples.push_back({t, altitude(t, place)});
  }
  std::vector<Sample> nodes;
  nodes.reserve(samples.size() + 8);
  nodes.push_back(samples.front());
  for (std::size_t i = 1; i + 1 < samples.size(); ++i) {
    const double before = samples[i].h - samples[i - 1].h;
    const double after = samples[i + 1].h - samples[i].h;
    if (before * after < 0) {
      nodes.push_back(turningPoint(samples[i - 1].t, samples[i + 1].t, before > 0, place));
    }
    nodes.push_back(samples[i]);
  }
  nodes.push_back(samples.back());
  std::sort(nodes.begin(), nodes.end(), [](const Sample& a, const Sample& b) { return a.t < b.t; });
  const auto noonNode = static_cast<std::size_t>(
      std::find_if(nodes.begin(), nodes.end(), [&](const Sample& s) { return s.t == d.solarNoon; }) -
      nodes.begin());

  events(nodes, noonNode, kHorizon, place, &d.sunrise, &d.sunset);
  events(nodes, noonNode, kCivil, place, &d.civilDawn, &d.civilDusk);
  events(nodes, noonNode, kNautical, place, &d.nauticalDawn, &d.nauticalDusk);
  events(nodes, noonNode, kAstronomical, place, &d.astronomicalDawn, &d.astronomicalDusk);

  const auto [lowest, highest] = std::minmax_element(
      nodes.begin(), nodes.end(), [](const Sample& a, const Sample& b) { return a.h < b.h; });
  if (lowest->h >= kHorizon) {
    d.polar = Polar::Day;
    d.dayLength = ERFA_DAYSEC;
  } else if (highest->h < kHorizon) {
    d.polar = Polar::Night;
    d.dayLength = 0.0;
  } else if (d.sunrise && d.sunset) {
    d.dayLength = *d.sunset - *d.sunrise;
  }
  return d;
}

}  // namespace sky
