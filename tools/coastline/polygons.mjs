// Land polygons in a compact binary form, for drawing the coastline at any size.
//
// The rings come from the same TopoJSON as the bitmap and keep its quantized integer
// coordinates: a vertex is (x, y) with lon = x * scaleX + translateX and
// lat = y * scaleY + translateY degrees (the topology's own transform, so every vertex the
// data has is kept exactly). For world-atlas land-50m, x = 0 is 180 W, x = 99999 is 180 E
// and y = 0 is 89.999 S, where Natural Earth closes Antarctica.
//
// The data is cut at the antimeridian only in places: some rings step from a vertex on
// -180 to one near +180 (the short way across it), and Antarctica's ring goes once around
// the pole. So that every ring can be drawn and filled on the flat map as it is, each ring
// is here
//   1. unwrapped: x shifted by whole turns so that no edge spans more than half a turn;
//   2. closed along the pole line (y = 0) when it goes once around the globe;
//   3. cut into the strip 0 <= x <= one turn: one copy per whole-turn shift that reaches
//      into the strip, each clipped to it (Sutherland-Hodgman, cut vertices on the strip's
//      edges, y rounded to the grid);
// and rings without area are dropped (the zero-width strip along the pole that the data
// carries as a hole of Antarctica, and a three-vertex spike off Novaya Zemlya). Every edge
// then has a flag: coast, or seam. Seams are edges along the +/-180 meridian (both ends on
// x = 0 or both on x = one turn) and edges along the pole closure (both ends south of
// 89.99 S, as the bitmap's seams); they bound the land for filling but are no coastline.
//
// Byte format, version 1 (read by bitmaps/coastlines.cpp):
//   "UXCL"              4 bytes, magic
//   1                   1 byte, version
//   scaleX scaleY translateX translateY
//                       4 IEEE 754 binary64 numbers, little-endian, 8 bytes each
//   maxX maxY           varints: every x lies in 0 ... maxX, every y in 0 ... maxY
//   ringCount           varint
//   then for each ring:
//     n                 varint, the number of vertices (>= 3; the first is not repeated at
//                       the end: the ring closes from its last vertex back to its first)
//     n vertices        each two varints, zigzag(dx) * 2 + coast and zigzag(dy), where dx
//                       and dy are the steps from the vertex before it in the file (from
//                       (0, 0) for the very first vertex, and from the last vertex of the
//                       previous ring for the first vertex of a ring), and coast is 1 when
//                       the ring's edge that ends at this vertex is coastline, 0 for a seam
//                       (for the first vertex that edge is the closing one).
//   Nothing follows the last ring.
// varint: unsigned LEB128, 7 bits a byte, least significant group first, high bit set on
// every byte but the last. zigzag(v) = 2v for v >= 0, -2v - 1 for v < 0.

// Latitude below which an edge with both ends there lies along the South Pole closure,
// degrees (the same limit as the bitmap's seams; the data closes at -89.999).
const POLE_CLOSURE_LAT = -89.99;

const MAGIC = 'UXCL';
const VERSION = 1;

// Gives the arcs of a topology as arrays of [x, y] integer grid positions (the cumulative
// sums of the stored deltas), without applying the transform.
export function quantizedArcs(topology) {
  if (!topology.transform) throw new Error('topology is not quantized');
  return topology.arcs.map((arc) => {
    let x = 0;
    let y = 0;
    return arc.map((p) => {
      x += p[0];
      y += p[1];
      return [x, y];
    });
  });
}

// Gives the ring of [x, y, coast] vertices with x shifted by multiples of `turn` so that
// consecutive vertices lie less than half a turn apart; the first vertex keeps its x. A ring
// that goes around the globe ends a whole turn away from where it starts.
export function unwrapRing(ring, turn) {
  const out = [];
  let shift = 0;
  for (const [x, y, coast] of ring) {
    if (out.length > 0) {
      const prev = out[out.length - 1][0];
      while (x + shift - prev > turn / 2) shift -= turn;
      while (prev - (x + shift) > turn / 2) shift += turn;
    }
    out.push([x + shift, y, coast]);
  }
  return out;
}

// Gives twice the signed area of a ring (closing vertex not repeated), grid units squared.
export function doubleArea(ring) {
  let a = 0;
  for (let k = 0; k < ring.length; k++) {
    const [x0, y0] = ring[k];
    const [x1, y1] = ring[(k + 1) % ring.length];
    a += x0 * y1 - x1 * y0;
  }
  return a;
}

// Gives the part of a ring of [x, y, coast] vertices (closing vertex not repeated) on the
// side x >= bound (keep = 1) or x <= bound (keep = -1) of a vertical line: Sutherland-
// Hodgman, the crossing points put on the line with their y rounded to the grid. A cut
// edge keeps its flag; the edges the clip adds along the line are seams.
export function clipHalf(ring, bound, keep) {
  const inside = (p) => keep * (p[0] - bound) >= 0;
  const out = [];
  for (let k = 0; k < ring.length; k++) {
    const a = ring[(k + ring.length - 1) % ring.length];
    const b = ring[k];
    const ina = inside(a);
    const inb = inside(b);
    if (ina !== inb) {
      const y = Math.round(a[1] + ((b[1] - a[1]) * (bound - a[0])) / (b[0] - a[0]));
      // Leaving: the edge into the crossing is part of a-b. Entering: it runs along the line.
      out.push([bound, y, ina ? b[2] : false]);
    }
    if (inb) out.push(b);
  }
  return out;
}

// Gives the ring without vertices equal to the one before them (cyclically); the edge
// after a dropped vertex keeps its own flag.
function withoutRepeats(ring) {
  const out = ring.filter((p, k) => {
    const q = ring[(k + ring.length - 1) % ring.length];
    return p[0] !== q[0] || p[1] !== q[1];
  });
  return out.length === ring.length || out.length === 0 ? out : withoutRepeats(out);
}

// Gives the flat-map rings, each inside 0 <= x <= turn, of one ring of [x, y, coast]
// vertices (closing vertex not repeated; coast flags the edge that ends at the vertex).
export function planarRings(ring, turn) {
  const open = unwrapRing([...ring, ring[0]], turn);
  const last = open.pop();
  const winding = last[0] - open[0][0];
  if (winding !== 0) {
    // Once around the globe: close it along the pole line, which only the south has here.
    // The closing edge itself moves to the shifted copy of the first vertex.
    const meanY = open.reduce((s, p) => s + p[1], 0) / open.length;
    if (Math.abs(winding) !== turn || meanY > turn / 2) throw new Error('ring winds around the north pole');
    const [x0, y0] = open[0];
    open.push([x0 + winding, y0, open[0][2]], [x0 + winding, 0, false], [x0, 0, false]);
    open[0] = [x0, y0, false];
  }
  const xs = open.map((p) => p[0]);
  const lo = Math.min(...xs);
  const hi = Math.max(...xs);
  const out = [];
  for (let shift = -Math.floor(hi / turn) * turn; lo + shift < turn; shift += turn) {
    if (hi + shift <= 0) continue;
    let piece = open.map(([x, y, coast]) => [x + shift, y, coast]);
    if (lo + shift < 0) piece = clipHalf(piece, 0, 1);
    if (hi + shift > turn) piece = clipHalf(piece, turn, -1);
    piece = withoutRepeats(piece);
    if (piece.length >= 3 && doubleArea(piece) !== 0) out.push(piece);
  }
  return out;
}

// Gives true for an edge of the data that is a seam rather than coastline: along the
// +/-180 meridian (both ends on x = 0 or x = turn, which are the same meridian) or along
// the pole closure (both ends south of POLE_CLOSURE_LAT). latOf gives a grid y's latitude
// in degrees.
export function isSeam(a, b, turn, latOf) {
  const onCut = (p) => p[0] === 0 || p[0] === turn;
  if (onCut(a) && onCut(b)) return true;
  return latOf(a[1]) < POLE_CLOSURE_LAT && latOf(b[1]) < POLE_CLOSURE_LAT;
}

// Gives the flat-map rings of every ring of the topology's object `name`, in file order:
// { transform, rings: [{ points: [[x, y], ...], coast: [bool, ...] }] }, where coast[k]
// says whether the edge ending at points[k] (from points[k - 1], cyclically) is coastline.
// objectRings is the bitmap generator's walk of the object's rings.
export function landRings(topology, name, objectRings) {
  const object = topology.objects[name];
  if (!object) throw new Error(`topology has no object "${name}"`);
  const { scale, translate } = topology.transform;
  // The grid steps of one turn of longitude: 360 degrees / scaleX, an integer on a
  // quantized world map (99999 for world-atlas).
  const turn = Math.round(360 / scale[0]);
  if (Math.abs(turn * scale[0] - 360) > 1e-9) throw new Error('the grid holds no whole turn of longitude');
  const latOf = (y) => y * scale[1] + translate[1];
  const rings = [];
  for (const stored of objectRings(quantizedArcs(topology), object)) {
    // The topology repeats the first vertex at the end; the flag of vertex k is that of the
    // edge from vertex k - 1, the first vertex's that of the closing edge.
    const n = stored.length - 1;
    const ring = stored
      .slice(0, n)
      .map((p, k) => [p[0], p[1], !isSeam(stored[k === 0 ? n - 1 : k - 1], p, turn, latOf)]);
    for (const piece of planarRings(ring, turn)) {
      rings.push({ points: piece.map(([x, y]) => [x, y]), coast: piece.map((p) => p[2]) });
    }
  }
  return { transform: topology.transform, rings };
}

// Appends the unsigned LEB128 bytes of a non-negative integer below 2^53.
function pushVarint(bytes, v) {
  if (!Number.isSafeInteger(v) || v < 0) throw new RangeError(`varint ${v}`);
  while (v >= 128) {
    bytes.push((v % 128) + 128);
    v = Math.floor(v / 128);
  }
  bytes.push(v);
}

const zigzag = (v) => (v >= 0 ? 2 * v : -2 * v - 1);
const unzigzag = (z) => (z % 2 === 0 ? z / 2 : -(z + 1) / 2);

// Gives the bytes (Buffer) of land rings in the format above.
export function encode({ transform, rings }) {
  const bytes = [];
  for (const c of MAGIC) bytes.push(c.charCodeAt(0));
  bytes.push(VERSION);
  const numbers = Buffer.alloc(32);
  [transform.scale[0], transform.scale[1], transform.translate[0], transform.translate[1]].forEach((v, k) =>
    numbers.writeDoubleLE(v, 8 * k),
  );
  bytes.push(...numbers);
  let maxX = 0;
  let maxY = 0;
  for (const { points } of rings) {
    for (const [x, y] of points) {
      if (x < 0 || y < 0) throw new RangeError(`vertex ${x}, ${y} off the grid`);
      maxX = Math.max(maxX, x);
      maxY = Math.max(maxY, y);
    }
  }
  pushVarint(bytes, maxX);
  pushVarint(bytes, maxY);
  pushVarint(bytes, rings.length);
  let px = 0;
  let py = 0;
  for (const { points, coast } of rings) {
    pushVarint(bytes, points.length);
    points.forEach(([x, y], k) => {
      pushVarint(bytes, zigzag(x - px) * 2 + (coast[k] ? 1 : 0));
      pushVarint(bytes, zigzag(y - py));
      px = x;
      py = y;
    });
  }
  return Buffer.from(bytes);
}

// Gives back what encode was given (transform, maxX, maxY and the rings); throws on bytes
// that are not in the format.
export function decode(buffer) {
  let at = 0;
  const varint = () => {
    let v = 0;
    let factor = 1;
    for (;;) {
      if (at >= buffer.length) throw new Error('truncated');
      const b = buffer[at++];
      v += (b % 128) * factor;
      factor *= 128;
      if (b < 128) return v;
    }
  };
  if (buffer.subarray(0, 4).toString('latin1') !== MAGIC || buffer[4] !== VERSION) {
    throw new Error('not version 1');
  }
  const n = [0, 1, 2, 3].map((k) => buffer.readDoubleLE(5 + 8 * k));
  at = 37;
  const transform = { scale: [n[0], n[1]], translate: [n[2], n[3]] };
  const maxX = varint();
  const maxY = varint();
  const count = varint();
  const rings = [];
  let px = 0;
  let py = 0;
  for (let r = 0; r < count; r++) {
    const size = varint();
    const points = [];
    const coast = [];
    for (let k = 0; k < size; k++) {
      const fx = varint();
      px += unzigzag(Math.floor(fx / 2));
      py += unzigzag(varint());
      points.push([px, py]);
      coast.push(fx % 2 === 1);
    }
    rings.push({ points, coast });
  }
  if (at !== buffer.length) throw new Error('bytes after the last ring');
  return { transform, maxX, maxY, rings };
}

// Gives C source defining `static const unsigned char name[]` with the bytes, after a
// comment block of the given lines; decimal values, lines of at most 100 characters.
export function toCArray(bytes, name, comment) {
  const lines = ['/*'];
  for (const c of comment) lines.push(c.length > 0 ? ` * ${c}` : ' *');
  lines.push(' */');
  lines.push(`static const unsigned char ${name}[${bytes.length}] = {`);
  let line = '';
  for (const b of bytes) {
    const item = `${b},`;
    if (line.length + item.length > 100) {
      lines.push(line);
      line = '';
    }
    line += item;
  }
  if (line.length > 0) lines.push(line);
  lines.push('};');
  return lines.join('\n') + '\n';
}
