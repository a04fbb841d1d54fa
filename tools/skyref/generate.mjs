// Writes the reference ephemeris that tests/sky checks the sky/ library against, computed with
// Astronomy Engine (an independent implementation: truncated VSOP87 for the Earth, Brown's
// lunar theory after Montenbruck and Pfleger for the Moon, IAU 2006 precession, truncated
// IAU 2000B nutation), and the Sun's distance with astronomia's VSOP87B (see below).
//
//   node generate.mjs OUT.csv [--cases N]
//
// The quantities are made to be the same ones the library gives:
// - Time: Astronomy Engine takes a Date as UT (UT1 = UTC, as the library) and gets TT from a
//   Delta T model. Here Delta T is replaced by (TAI - UTC) + 32.184 s from the leap-second
//   table below, so that both use the same TT.
// - Sun: GeoVector(Sun, aberration = true) is corrected for light time and (by back-dating the
//   Earth's position over the light time) for aberration, in J2000 mean equator axes (EQJ);
//   Rotation_EQJ_EQD turns it to the true equator and equinox of date (EQD). The distance is
//   the Earth's heliocentric range from astronomia's VSOP87B series (Meeus), evaluated at TT:
//   Astronomy Engine's truncated VSOP87 is up to 1.3e-5 au off in distance, more than the
//   1e-5 au the test allows, while its direction is good to 2".
// - Moon: GeoMoon is geometric (no light time, no aberration). The light time is added here by
//   evaluating it 1.3 s earlier, and, as the library does, no annual aberration is applied.
// - Topocentric: Equator(Sun, observer, ofdate, aberration) for the Sun; for the Moon the
//   observer's vector (ObserverVector, EQJ) is subtracted from the geocentric one above.
//   Horizon() without refraction turns places of date to altitude and azimuth.
// - Sidereal time: SiderealTime() is Greenwich apparent sidereal time.
// - Elongation: Ecliptic() turns a vector to the true ecliptic and equinox of date; Moon
//   (light time, no aberration) minus Sun (light time and aberration). MoonPhase() would use
//   the Sun without aberration, 20" off, so it is not used.
// - Illumination: Illumination(Moon).phase_fraction, (1 + cos phase angle) / 2.
// - Day events: solar noon by SearchHourAngle (nearest of the next and the previous upper
//   transit). The Sun's topocentric altitude is sampled every minute over noon +- 12 h, each
//   turning point refined by golden-section search and each crossing by bisection to 0.01 s.
//   For each bound the file gives the margin (the least |altitude - bound| at the window's ends
//   and turning points) and for each event the rate (|d altitude / dt| at the crossing, deg/min),
//   so that a test can leave out the cases a small difference in the ephemeris could flip.
import * as A from 'astronomy-engine';
import { planetposition } from 'astronomia';
import vsop87 from 'astronomia/data';
import { writeFileSync } from 'node:fs';

const EARTH_VSOP87B = new planetposition.Planet(vsop87.earth);

// TAI - UTC, seconds, from the given UTC date on (IERS Bulletin C).
const LEAP_SECONDS = [
  ['1972-01-01', 10], ['1972-07-01', 11], ['1973-01-01', 12], ['1974-01-01', 13], ['1975-01-01', 14],
  ['1976-01-01', 15], ['1977-01-01', 16], ['1978-01-01', 17], ['1979-01-01', 18], ['1980-01-01', 19],
  ['1981-07-01', 20], ['1982-07-01', 21], ['1983-07-01', 22], ['1985-07-01', 23], ['1988-01-01', 24],
  ['1990-01-01', 25], ['1991-01-01', 26], ['1992-07-01', 27], ['1993-07-01', 28], ['1994-07-01', 29],
  ['1996-01-01', 30], ['1997-07-01', 31], ['1999-01-01', 32], ['2006-01-01', 33], ['2009-01-01', 34],
  ['2012-07-01', 35], ['2015-07-01', 36], ['2017-01-01', 37],
].map(([d, s]) => [Date.parse(d + 'T00:00:00Z'), s]);

const J2000_MS = Date.parse('2000-01-01T12:00:00Z');
A.SetDeltaTFunction((ut) => {
  const ms = J2000_MS + ut * 86400000;
  let dat = 10;
  for (const [from, s] of LEAP_SECONDS) if (ms >= from) dat = s;
  return dat + 32.184;
});

const BOUNDS = [
  ['horizon', -0.833, 'sunrise', 'sunset'],
  ['civil', -6, 'civil_dawn', 'civil_dusk'],
  ['nautical', -12, 'nautical_dawn', 'nautical_dusk'],
  ['astronomical', -18, 'astronomical_dawn', 'astronomical_dusk'],
];

// mulberry32: a small seeded generator, so that the file is the same on every run.
function random(seed) {
  let a = seed >>> 0;
  return () => {
    a = (a + 0x6d2b79f5) >>> 0;
    let t = a;
    t = Math.imul(t ^ (t >>> 15), t | 1);
    t ^= t + Math.imul(t ^ (t >>> 7), t | 61);
    return ((t ^ (t >>> 14)) >>> 0) / 4294967296;
  };
}

const timeAt = (seconds) => A.MakeTime(new Date(seconds * 1000));
const wrap360 = (d) => ((d % 360) + 360) % 360;
const wrap180 = (d) => {
  const w = wrap360(d);
  return w > 180 ? w - 360 : w;
};

function moonGeocentric(time) {
  // Light-time corrected geometric Moon, EQJ, au; attached to the observation time.
  let v = A.GeoMoon(time);
  for (let i = 0; i < 3; ++i) v = A.GeoMoon(time.AddDays(-v.Length() / A.C_AUDAY));
  return new A.Vector(v.x, v.y, v.z, time);
}

const toDate = (time, v) => A.RotateVector(A.Rotation_EQJ_EQD(time), v);

function sunAltitude(seconds, observer) {
  const time = timeAt(seconds);
  const eq = A.Equator(A.Body.Sun, time, observer, true, true);
  return A.Horizon(time, observer, eq.ra, eq.dec).altitude;
}

function solarNoon(seconds, observer) {
  const time = timeAt(seconds);
  const next = A.SearchHourAngle(A.Body.Sun, observer, 0, time, +1).time.date.getTime() / 1000;
  const prev = A.SearchHourAngle(A.Body.Sun, observer, 0, time, -1).time.date.getTime() / 1000;
  const noon = next - seconds < seconds - prev ? next : prev;
  // How far the instant is from being as near to the other transit.
  return { noon, ambiguity: Math.abs(next - seconds - (seconds - prev)) };
}

function golden(a, b, f) {
  // Maximum of f in [a, b].
  const r = (Math.sqrt(5) - 1) / 2;
  let c = b - r * (b - a), d = a + r * (b - a), fc = f(c), fd = f(d);
  while (b - a > 0.5) {
    if (fc > fd) { b = d; d = c; fd = fc; c = b - r * (b - a); fc = f(c); }
    else { a = c; c = d; fc = fd; d = a + r * (b - a); fd = f(d); }
  }
  return fc > fd ? c : d;
}

function bisect(below, above, f, bound) {
  // f(below) < bound <= f(above); below and above in either order of time.
  while (Math.abs(above - below) > 0.01) {
    const m = (below + above) / 2;
    if (f(m) < bound) below = m; else above = m;
  }
  return (below + above) / 2;
}

function dayEvents(seconds, observer) {
  const { noon, ambiguity } = solarNoon(seconds, observer);
  const h = (t) => sunAltitude(t, observer);
  const step = 60;
  const samples = [];
  for (let k = -720; k <= 720; ++k) samples.push([noon + k * step, h(noon + k * step)]);
  const nodes = [samples[0]];
  const turns = [samples[0], samples[samples.length - 1]];  // the window's ends count as well
  for (let i = 1; i + 1 < samples.length; ++i) {
    const before = samples[i][1] - samples[i - 1][1], after = samples[i + 1][1] - samples[i][1];
    if (before * after < 0) {
      const sign = before > 0 ? 1 : -1;
      const t = golden(samples[i - 1][0], samples[i + 1][0], (x) => sign * h(x));
      const turn = [t, h(t)];
      nodes.push(turn);
      turns.push(turn);
    }
    nodes.push(samples[i]);
  }
  nodes.push(samples[samples.length - 1]);
  nodes.sort((a, b) => a[0] - b[0]);
  const noonIndex = nodes.findIndex((n) => n[0] === noon);
  const rate = (t) => Math.abs(h(t + 30) - h(t - 30));  // deg/min
  const out = { noon, noon_ambiguity: ambiguity };
  for (const [name, bound, dawnName, duskName] of BOUNDS) {
    out[name + '_margin'] = Math.min(...turns.map(([, a]) => Math.abs(a - bound)));
    out[dawnName] = out[duskName] = null;
    for (let i = noonIndex; i > 0; --i) {
      if (nodes[i - 1][1] < bound && nodes[i][1] >= bound) {
        out[dawnName] = bisect(nodes[i - 1][0], nodes[i][0], h, bound);
        break;
      }
    }
    for (let i = noonIndex; i + 1 < nodes.length; ++i) {
      if (nodes[i][1] >= bound && nodes[i + 1][1] < bound) {
        out[duskName] = bisect(nodes[i + 1][0], nodes[i][0], h, bound);
        break;
      }
    }
    out[dawnName + '_rate'] = out[dawnName] === null ? null : rate(out[dawnName]);
    out[duskName + '_rate'] = out[duskName] === null ? null : rate(out[duskName]);
  }
  const alts = nodes.map(([, a]) => a);
  out.polar = Math.min(...alts) >= -0.833 ? 'day' : Math.max(...alts) < -0.833 ? 'night' : '';
  return out;
}

function reference(name, seconds, lat, lon) {
  const time = timeAt(seconds);
  const observer = new A.Observer(lat, lon, 0);
  const gast = A.SiderealTime(time) * 15;

  const sunEqd = A.EquatorFromVector(toDate(time, A.GeoVector(A.Body.Sun, time, true)));
  const sunDistance = EARTH_VSOP87B.position2000(2451545.0 + time.tt).range;
  const sunTopo = A.Equator(A.Body.Sun, time, observer, true, true);
  const sunHor = A.Horizon(time, observer, sunTopo.ra, sunTopo.dec);

  const moonEqj = moonGeocentric(time);
  const moonEqd = A.EquatorFromVector(toDate(time, moonEqj));
  const obs = A.ObserverVector(time, observer, false);
  const moonTopoEqj = new A.Vector(moonEqj.x - obs.x, moonEqj.y - obs.y, moonEqj.z - obs.z, time);
  const moonTopo = A.EquatorFromVector(toDate(time, moonTopoEqj));
  const moonHor = A.Horizon(time, observer, moonTopo.ra, moonTopo.dec);
  const elongation = wrap360(A.Ecliptic(moonEqj).elon - A.Ecliptic(A.GeoVector(A.Body.Sun, time, true)).elon);
  const illumination = A.Illumination(A.Body.Moon, time).phase_fraction;

  return {
    name, t: seconds, lat, lon, gast,
    sun_ra: sunEqd.ra * 15, sun_dec: sunEqd.dec, sun_distance_au: sunDistance,
    sun_sub_lat: sunEqd.dec, sun_sub_lon: wrap180(sunEqd.ra * 15 - gast),
    sun_alt: sunHor.altitude, sun_az: sunHor.azimuth,
    moon_ra: moonEqd.ra * 15, moon_dec: moonEqd.dec, moon_distance_km: moonEqd.dist * A.KM_PER_AU,
    moon_sub_lat: moonEqd.dec, moon_sub_lon: wrap180(moonEqd.ra * 15 - gast),
    moon_alt: moonHor.altitude, moon_az: moonHor.azimuth,
    moon_illumination: illumination, moon_elongation: elongation,
    ...dayEvents(seconds, observer),
  };
}

// Cases: instants spread over 1975-2099 at places spread over the globe, a third of them
// poleward of 60 degrees; and at solstices and equinoxes, places where the Sun only just
// reaches (or only just leaves) each bound at noon (or midnight), the short events a coarse
// search misses at high latitude.
function cases(count) {
  const rnd = random(20260621);
  const from = Date.parse('1975-01-01T00:00:00Z') / 1000, to = Date.parse('2099-12-31T23:59:59Z') / 1000;
  const list = [];
  for (let i = 0; i < count; ++i) {
    const t = Math.floor(from + rnd() * (to - from));
    const high = i % 3 === 2;
    const lat = high ? (rnd() < 0.5 ? -1 : 1) * (60 + rnd() * 29) : -89 + rnd() * 178;
    const lon = 180 - rnd() * 360;
    list.push([`random ${i}`, t, +lat.toFixed(4), +lon.toFixed(4)]);
  }
  const seasons = ['1979-12-22T06:00:00Z', '2001-03-20T12:00:00Z', '2026-06-21T12:00:00Z',
                   '2050-09-22T18:00:00Z', '2098-12-21T00:00:00Z'];
  for (const s of seasons) {
    const t = Date.parse(s) / 1000;
    for (const lat of [-89, -75, -66.6, 66.6, 75, 89]) list.push([`season ${s} ${lat}`, t, lat, 20]);
  }
  // Noon altitude ~ 90 - |lat - dec| and midnight altitude ~ |lat + dec| - 90: in the winter
  // hemisphere the latitude whose noon is 0.2 degrees above the bound (a short day), in the
  // summer one the latitude whose midnight is 0.2 degrees below it (a short night).
  for (const s of ['2024-12-21T12:00:00Z', '2031-06-21T12:00:00Z', '2045-02-10T12:00:00Z']) {
    const t = Date.parse(s) / 1000;
    const dec = A.EquatorFromVector(toDate(timeAt(t), A.GeoVector(A.Body.Sun, timeAt(t), true))).dec;
    const winter = dec < 0 ? 1 : -1;  // the sign of the winter hemisphere's latitudes
    for (const [name, bound] of BOUNDS) {
      const dayLat = dec + winter * (90 - (bound + 0.2));
      const nightLat = -winter * (90 + (bound - 0.2)) - dec;
      if (Math.abs(dayLat) <= 89) list.push([`short day ${name} ${s}`, t, +dayLat.toFixed(4), -70]);
      if (Math.abs(nightLat) <= 89) list.push([`short night ${name} ${s}`, t, +nightLat.toFixed(4), 140]);
    }
  }
  // Near the poles around an equinox the Sun circles close to the horizon while its
  // declination drifts: the turning points leave the transits, and bounds are crossed on
  // slopes of a few thousandths of a degree per minute.
  for (const s of ['2026-03-20T14:46:00Z', '2030-09-22T23:27:00Z']) {
    for (let day = -2; day <= 2; ++day) {
      const t = Date.parse(s) / 1000 + day * 86400 + 7 * 3600 * day;
      for (const lat of [89.5, 88.5, -88.5, -89.5]) list.push([`equinox ${s} ${day} d ${lat}`, t, lat, wrap180(-120 + 60 * day)]);
    }
  }
  return list;
}

const COLUMNS = [
  ['name', null], ['t', 0], ['lat', 4], ['lon', 4], ['gast', 9],
  ['sun_ra', 9], ['sun_dec', 9], ['sun_distance_au', 12], ['sun_sub_lat', 9], ['sun_sub_lon', 9],
  ['sun_alt', 9], ['sun_az', 9],
  ['moon_ra', 9], ['moon_dec', 9], ['moon_distance_km', 4], ['moon_sub_lat', 9], ['moon_sub_lon', 9],
  ['moon_alt', 9], ['moon_az', 9], ['moon_illumination', 9], ['moon_elongation', 9],
  ['noon', 2], ['noon_ambiguity', 2],
  ...BOUNDS.flatMap(([name, , dawn, dusk]) =>
    [[dawn, 2], [dawn + '_rate', 6], [dusk, 2], [dusk + '_rate', 6], [name + '_margin', 6]]),
  ['polar', null],
];

function main() {
  const args = process.argv.slice(2);
  const out = args[0];
  if (!out) {
    console.error('usage: node generate.mjs OUT.csv [--cases N]');
    process.exit(2);
  }
  const n = args[1] === '--cases' ? Number(args[2]) : 360;
  const lines = [
    '# Reference ephemeris for tests/sky: made by tools/skyref/generate.mjs with astronomy-engine ' +
      '(see package-lock.json); do not edit.',
    '# Degrees; t, noon and events in UTC seconds since 1970; empty: the event does not happen.',
    COLUMNS.map(([c]) => c).join(','),
  ];
  for (const [name, t, lat, lon] of cases(n)) {
    const r = reference(name, t, lat, lon);
    lines.push(COLUMNS.map(([c, digits]) => {
      const v = r[c];
      if (v === null || v === undefined) return '';
      return digits === null ? String(v) : v.toFixed(digits);
    }).join(','));
  }
  writeFileSync(out, lines.join('\n') + '\n');
}

main();
