// The time-zone regions as a compact quadtree file (data/zones.bin), built from the
// timezone-boundary-builder polygons that the npm package geo-tz ships.
//
// The source. geo-tz keeps the boundaries (its "comprehensive" product, timezones.geojson:
// one zone per country at least, the zones valid before 1970 too) as a quadtree of its own
// over the world: a quadrant is either missing (no zone: sea), a list of zones that each
// cover all of it, or, at depth 9, the polygons of the zones clipped to it (geobuf). Its
// world spans lon [-179.9999, 179.9999] and lat [-89.9999, 89.9999] instead of the full
// range; the cells below are narrower than the 0.0001 deg difference can move a cell centre
// across one of its quadrant edges, so each cell centre lies in the quadrant of the same
// path.
//
// The tree. The world (lon -180..180, lat -90..90) is split into four quadrants, each of
// those into four, and so on down to depth DEPTH, where a cell is 360 / 2^DEPTH deg of
// longitude by 180 / 2^DEPTH deg of latitude. A finest cell takes the zone in which its
// centre lies (the first listed where disputed areas overlap, as geo-tz's find() gives);
// four children with the same value merge into their parent. Sea next to a zone may merge
// into it below depth SEA_DEPTH: a node of depth SEA_DEPTH or deeper whose children are
// all leaves and, apart from sea, all of one zone becomes that zone. This keeps the
// coastline (beyond the 12-mile territorial waters that the boundaries already include)
// at cells of 360 / 2^SEA_DEPTH deg while the borders between zones keep the full depth.
// Points at sea within that margin get the coastal zone rather than a nautical one.
//
// The file (all numbers little-endian; every section starts at a multiple of 8 bytes):
//   0   4  magic "UZT1"
//   4   1  D, the tree's depth (cells at depth D are the finest)
//   5   1  B, bits per stored value
//   6   2  N, number of zone names; value N means "no zone" (sea)
//   8   4  M, number of internal nodes (the root is one; M >= 1)
//   12  4  L, number of leaves (always 3 M + 1)
//   16  4  X, number of stored values
//   20  4  size of the name block in bytes
//   24  .  name block: N zone names, ASCII, each ended by a NUL, sorted by code unit;
//          a leaf's value v < N is the v-th name
//   T   4 M bits, u64 words: bit 4 n + q is 1 when child q of internal node n is internal
//   TR  u32 per 256 bits of T: the number of one bits in T before that block
//   E   L bits, u64 words: bit i is 1 when leaf i stores a value, 0 when it repeats the
//       value of leaf i - 1 (bit 0 is always 1)
//   ER  u32 per 256 bits of E, as TR
//   V   X values of B bits each, packed from the low bit of the first u64 word up, then
//       one u64 word of zeros so that a value can always be read from two whole words
// Internal nodes are numbered breadth first (the root is 0; each level west to east within
// north to south order of the quadrants). Child q of a node is q = 2 * south + east: 0 NW,
// 1 NE, 2 SW, 3 SE, where south and east say which half of the node's latitude and
// longitude range the point is in. Slots are numbered 4 n + q; an internal slot s leads to
// node rank1(T, s) + 1, a leaf slot s is leaf s - rank1(T, s) (rank1(T, s): one bits of T
// before bit s). Leaf i has the value stored at rank1(E, i + 1) - 1.
//
// A point's cell at depth D: x = floor((lon + 180) / 360 * 2^D), y = floor((90 - lat) / 180
// * 2^D), each clamped to [0, 2^D - 1]; at depth d the quadrant is bit D-1-d of y (south)
// and of x (east).

import { readFileSync } from 'node:fs';
import { createRequire } from 'node:module';
import { dirname, join } from 'node:path';
import geobuf from 'geobuf';
import Pbf from 'pbf';

export const DEPTH = 15;
export const SEA_DEPTH = 12;
// geo-tz's polygon quadrants are at this depth.
const TILE_DEPTH = 9;
const SEA = -1;

// The geo-tz data: its package version, the zone names of its index, its quadtree and the
// polygon file.
export function loadBoundaries() {
  const require = createRequire(import.meta.url);
  const main = require.resolve('geo-tz/all');
  const root = join(dirname(main), '..');
  const version = JSON.parse(readFileSync(join(root, 'package.json'), 'utf8')).version;
  const index = JSON.parse(readFileSync(join(root, 'data', 'timezones.geojson.index.json'), 'utf8'));
  const polygons = readFileSync(join(root, 'data', 'timezones.geojson.geo.dat'));
  return { version, names: index.timezones, lookup: index.lookup, polygons, find: require('geo-tz/all').find };
}

// The zones of the Etc area (Etc/UTC, Etc/GMT+N) stand for no land zone: such a point gets
// the nautical zone of its longitude, as at sea.
export function isSeaZone(name) {
  return name.startsWith('Etc/');
}

// Fills the finest cells of one geo-tz polygon quadrant: an Int32Array of size * size zone
// indices (SEA where no polygon covers the centre), row 0 the northernmost, column 0 the
// westernmost. west, north: the quadrant's corner, deg; width, height: its extent, deg.
function rasterize(features, zoneIndex, west, north, width, height, size) {
  const cells = new Int32Array(size * size).fill(SEA);
  const cw = width / size;
  const ch = height / size;
  // The first feature that contains a point is its zone, so paint the last one first.
  for (let f = features.length - 1; f >= 0; f--) {
    const feature = features[f];
    const zone = zoneIndex.get(feature.properties.tzid);
    const g = feature.geometry;
    const polygons = g.type === 'Polygon' ? [g.coordinates] : g.type === 'MultiPolygon' ? g.coordinates : null;
    if (polygons === null) throw new Error(`unexpected geometry ${g.type} in ${feature.properties.tzid}`);
    // Even-odd rule over all rings of the feature, along each row of cell centres.
    const crossings = Array.from({ length: size }, () => []);
    for (const polygon of polygons) {
      for (const ring of polygon) {
        for (let k = 0; k + 1 < ring.length; k++) {
          const [ax, ay] = ring[k];
          const [bx, by] = ring[k + 1];
          if (ay === by) continue;
          const lo = Math.min(ay, by);
          const hi = Math.max(ay, by);
          const first = Math.max(0, Math.ceil((north - hi) / ch - 0.5) - 1);
          const last = Math.min(size - 1, Math.floor((north - lo) / ch - 0.5) + 1);
          for (let j = first; j <= last; j++) {
            const yc = north - (j + 0.5) * ch;
            if (ay <= yc === by <= yc) continue;
            crossings[j].push(ax + ((yc - ay) * (bx - ax)) / (by - ay));
          }
        }
      }
    }
    for (let j = 0; j < size; j++) {
      const xs = crossings[j].sort((p, q) => p - q);
      for (let k = 0; k + 1 < xs.length; k += 2) {
        const i0 = Math.max(0, Math.ceil((xs[k] - west) / cw - 0.5));
        const i1 = Math.min(size, Math.ceil((xs[k + 1] - west) / cw - 0.5));
        cells.fill(zone, j * size + i0, j * size + Math.max(i0, i1));
      }
    }
  }
  return cells;
}

// Merges four children into one leaf when they allow it (see the header); gives the leaf
// value, or the array of children when they stay apart.
function merge(children, depth) {
  const [a, b, c, d] = children;
  if (typeof a === 'number' && a === b && a === c && a === d) return a;
  if (depth >= SEA_DEPTH && children.every((v) => typeof v === 'number')) {
    let land = SEA;
    for (const v of children) {
      if (v === SEA) continue;
      if (land === SEA) land = v;
      else if (land !== v) return children;
    }
    return land;
  }
  return children;
}

// The quadtree of a raster block: x, y its top left cell, size its width in cells, depth
// the depth of the node it becomes.
function fromRaster(cells, stride, x, y, size, depth) {
  if (size === 1) return cells[y * stride + x];
  const h = size >> 1;
  return merge(
    [
      fromRaster(cells, stride, x, y, h, depth + 1),
      fromRaster(cells, stride, x + h, y, h, depth + 1),
      fromRaster(cells, stride, x, y + h, h, depth + 1),
      fromRaster(cells, stride, x + h, y + h, h, depth + 1),
    ],
    depth,
  );
}

// The whole tree: a leaf is a zone index into data.names (or SEA), an internal node the
// array of its four children [NW, NE, SW, SE].
export function buildTree(data) {
  const zoneIndex = new Map(data.names.map((name, i) => [name, isSeaZone(name) ? SEA : i]));
  const size = 1 << (DEPTH - TILE_DEPTH);
  const walk = (node, depth, west, north, width, height) => {
    if (!node) return SEA;
    if (Array.isArray(node)) return zoneIndex.get(data.names[node[0]]);
    if (node.pos >= 0 && node.len) {
      if (depth !== TILE_DEPTH) throw new Error(`polygon quadrant at depth ${depth}`);
      const fc = geobuf.decode(new Pbf(data.polygons.subarray(node.pos, node.pos + node.len)));
      const cells = rasterize(fc.features, zoneIndex, west, north, width, height, size);
      return fromRaster(cells, size, 0, 0, size, depth);
    }
    const w = width / 2;
    const h = height / 2;
    // geo-tz names its quadrants a NE, b NW, c SW, d SE.
    return merge(
      [
        walk(node.b, depth + 1, west, north, w, h),
        walk(node.a, depth + 1, west + w, north, w, h),
        walk(node.c, depth + 1, west, north - h, w, h),
        walk(node.d, depth + 1, west + w, north - h, w, h),
      ],
      depth,
    );
  };
  const tree = walk(data.lookup, 0, -180, 90, 360, 180);
  if (!Array.isArray(tree)) throw new Error('the world came out as a single zone');
  return tree;
}

// A growing bit vector of u64 words (as pairs of u32).
class Bits {
  constructor() {
    this.words = [];
    this.length = 0;
  }
  push(bit) {
    const w = this.length >>> 5;
    if (w >= this.words.length) this.words.push(0);
    if (bit) this.words[w] = (this.words[w] | (1 << (this.length & 31))) >>> 0;
    this.length++;
  }
  // value's low `bits` bits, lowest first.
  pushValue(value, bits) {
    for (let k = 0; k < bits; k++) this.push((value >>> k) & 1);
  }
  // The words as bytes, padded to whole u64 words and then `extraWords` more.
  bytes(extraWords = 0) {
    const n64 = Math.ceil(this.length / 64) + extraWords;
    const out = Buffer.alloc(8 * n64);
    this.words.forEach((w, i) => out.writeUInt32LE(w, 4 * i));
    return out;
  }
  // u32 per 256 bits: ones before each block.
  rankDirectory() {
    const blocks = Math.ceil(this.length / 256);
    const out = Buffer.alloc(4 * blocks);
    let ones = 0;
    for (let b = 0; b < blocks; b++) {
      out.writeUInt32LE(ones, 4 * b);
      for (let w = 8 * b; w < Math.min(8 * b + 8, this.words.length); w++) ones += popcount(this.words[w]);
    }
    return out;
  }
}

function popcount(x) {
  x -= (x >>> 1) & 0x55555555;
  x = (x & 0x33333333) + ((x >>> 2) & 0x33333333);
  x = (x + (x >>> 4)) & 0x0f0f0f0f;
  return Math.imul(x, 0x01010101) >>> 24;
}

function pad8(buf) {
  const rest = buf.length % 8;
  return rest === 0 ? buf : Buffer.concat([buf, Buffer.alloc(8 - rest)]);
}

// Serializes the tree into the file format above. Gives {bytes, stats}.
export function encodeTree(tree, data) {
  // Names in code unit order; the values are renumbered to match.
  const used = new Set();
  const collect = (n) => (Array.isArray(n) ? n.forEach(collect) : n !== SEA && used.add(n));
  collect(tree);
  const names = [...used].map((i) => data.names[i]).sort((p, q) => (p < q ? -1 : p > q ? 1 : 0));
  const code = new Map([...used].map((i) => [i, names.indexOf(data.names[i])]));
  code.set(SEA, names.length);
  let bits = 1;
  while (1 << bits <= names.length) bits++;

  const t = new Bits();
  const e = new Bits();
  const v = new Bits();
  let internal = 0;
  let leaves = 0;
  let stored = 0;
  let previous = -1;
  const queue = [tree];
  for (let head = 0; head < queue.length; head++) {
    internal++;
    for (const child of queue[head]) {
      if (Array.isArray(child)) {
        t.push(1);
        queue.push(child);
      } else {
        t.push(0);
        const value = code.get(child);
        e.push(value !== previous);
        if (value !== previous) {
          v.pushValue(value, bits);
          stored++;
        }
        previous = value;
        leaves++;
      }
    }
  }
  const nameBlock = Buffer.from(names.map((n) => n + '\0').join(''), 'latin1');
  const header = Buffer.alloc(24);
  header.write('UZT1', 0, 'latin1');
  header.writeUInt8(DEPTH, 4);
  header.writeUInt8(bits, 5);
  header.writeUInt16LE(names.length, 6);
  header.writeUInt32LE(internal, 8);
  header.writeUInt32LE(leaves, 12);
  header.writeUInt32LE(stored, 16);
  header.writeUInt32LE(nameBlock.length, 20);
  const bytes = Buffer.concat([
    pad8(Buffer.concat([header, nameBlock])),
    t.bytes(),
    pad8(t.rankDirectory()),
    e.bytes(),
    pad8(e.rankDirectory()),
    v.bytes(1),
  ]);
  return { bytes, stats: { zones: names.length, internal, leaves, stored, bits, size: bytes.length } };
}

// Reads a zones file back: gives zoneAt(lat, lon), the stored name or null for sea. The
// generator's own check of what it wrote, and the tool for measuring its agreement.
export function readZones(bytes) {
  if (bytes.toString('latin1', 0, 4) !== 'UZT1') throw new Error('not a zones file');
  const depth = bytes.readUInt8(4);
  const bits = bytes.readUInt8(5);
  const n = bytes.readUInt16LE(6);
  const internal = bytes.readUInt32LE(8);
  const leaves = bytes.readUInt32LE(12);
  const stored = bytes.readUInt32LE(16);
  const nameBytes = bytes.readUInt32LE(20);
  const names = bytes.toString('latin1', 24, 24 + nameBytes - 1).split('\0');
  let at = Math.ceil((24 + nameBytes) / 8) * 8;
  const section = (count, unit) => {
    const start = at;
    at += Math.ceil((count * unit) / 8) * 8;
    return start;
  };
  const tAt = section(Math.ceil((4 * internal) / 64), 8);
  const trAt = section(Math.ceil((4 * internal) / 256), 4);
  const eAt = section(Math.ceil(leaves / 64), 8);
  const erAt = section(Math.ceil(leaves / 256), 4);
  const vAt = at;
  if (vAt + Math.ceil((stored * bits) / 64) * 8 + 8 !== bytes.length || names.length !== n) {
    throw new Error('zones file sizes do not add up');
  }
  const bit = (base, i) => (bytes.readUInt32LE(base + 4 * (i >>> 5)) >>> (i & 31)) & 1;
  const rank = (base, dir, i) => {
    let ones = bytes.readUInt32LE(dir + 4 * (i >>> 8));
    for (let w = (i >>> 8) * 8; w < i >>> 5; w++) ones += popcount(bytes.readUInt32LE(base + 4 * w));
    const rest = i & 31;
    if (rest) ones += popcount(bytes.readUInt32LE(base + 4 * (i >>> 5)) & ((1 << rest) - 1) >>> 0);
    return ones;
  };
  const cells = 2 ** depth;
  return (lat, lon) => {
    const x = Math.min(cells - 1, Math.max(0, Math.floor(((lon + 180) / 360) * cells)));
    const y = Math.min(cells - 1, Math.max(0, Math.floor(((90 - lat) / 180) * cells)));
    let node = 0;
    let leaf = -1;
    for (let d = 0; d < depth && leaf < 0; d++) {
      const s = 4 * node + (((y >>> (depth - 1 - d)) & 1) << 1) + ((x >>> (depth - 1 - d)) & 1);
      if (bit(tAt, s)) node = rank(tAt, trAt, s) + 1;
      else leaf = s - rank(tAt, trAt, s);
    }
    const k = rank(eAt, erAt, leaf + 1) - 1;
    let value = 0;
    for (let b = 0; b < bits; b++) value |= bit(vAt, k * bits + b) << b;
    return value < n ? names[value] : null;
  };
}
