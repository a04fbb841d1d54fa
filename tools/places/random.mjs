// A small seeded pseudo-random generator, so that every run draws the same numbers.
// SplitMix32 (Steele, Lea and Flood's SplitMix, 32-bit variant): integer steps only, exact
// in JavaScript, the same on every machine and Node.js version.

// Gives a function returning uniform doubles in [0, 1), 32 random bits each.
export function seededRandom(seed) {
  let state = seed >>> 0;
  return () => {
    state = (state + 0x9e3779b9) >>> 0;
    let z = state;
    z = Math.imul(z ^ (z >>> 16), 0x85ebca6b) >>> 0;
    z = Math.imul(z ^ (z >>> 13), 0xc2b2ae35) >>> 0;
    z = (z ^ (z >>> 16)) >>> 0;
    return z / 4294967296;
  };
}

// A point drawn uniformly over the sphere's surface: {lat, lon} in degrees,
// lat in [-90, 90], lon in [-180, 180).
export function randomPoint(random) {
  const lat = (Math.asin(2 * random() - 1) * 180) / Math.PI;
  const lon = 360 * random() - 180;
  return { lat, lon };
}
