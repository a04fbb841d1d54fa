// Tests of the coastline generator: TopoJSON decoding, the drawing of rings
// (antimeridian, seams, map edges), the XBM layout, and the shape of the
// committed bitmap. Run with: node --test tools/coastline/coastline.test.mjs

import assert from 'node:assert/strict';
import { readFileSync } from 'node:fs';
import { test } from 'node:test';
import {
  HEIGHT,
  Raster,
  ROW_BYTES,
  WIDTH,
  decodeArcs,
  objectRings,
  rasterize,
  ringPositions,
  statistics,
  toXbm,
} from './coastline.mjs';

// Gives the set pixels of a raster as "x,y" strings, in row order.
function setPixels(raster) {
  const out = [];
  for (let y = 0; y < HEIGHT; y++) {
    for (let x = 0; x < WIDTH; x++) if (raster.get(x, y)) out.push(`${x},${y}`);
  }
  return out;
}

// Gives the bytes of the array in an XBM text.
function parseXbmBits(text) {
  const body = text.slice(text.indexOf('{') + 1, text.lastIndexOf('}'));
  return Uint8Array.from(body.split(',').map((s) => Number.parseInt(s.trim(), 16)));
}

test('decodeArcs adds up quantized deltas and applies scale and translate', () => {
  const topology = {
    transform: { scale: [0.5, 2], translate: [-180, -90] },
    arcs: [
      [[10, 20], [4, -2], [-1, 0]],
      [[0, 0], [1, 1]],
    ],
  };
  assert.deepEqual(decodeArcs(topology), [
    [[-175, -50], [-173, -54], [-173.5, -54]],
    [[-180, -90], [-179.5, -88]],
  ]);
  // Without a transform the positions are absolute.
  assert.deepEqual(decodeArcs({ arcs: [[[1, 2], [3, 4]]] }), [[[1, 2], [3, 4]]]);
});

test('ringPositions joins arcs once at shared vertices and reverses ~i', () => {
  const arcs = [
    [[0, 0], [1, 0], [1, 1]],
    [[0, 1], [1, 1]],
    [[0, 1], [0, 0]],
  ];
  const cases = [
    { name: 'one closed arc', indices: [0], want: [[0, 0], [1, 0], [1, 1]] },
    {
      name: 'forward, reversed (~1), forward',
      indices: [0, ~1, 2],
      want: [[0, 0], [1, 0], [1, 1], [0, 1], [0, 0]],
    },
    { name: 'reversed first arc', indices: [~0], want: [[1, 1], [1, 0], [0, 0]] },
  ];
  for (const c of cases) {
    assert.deepEqual(ringPositions(arcs, c.indices), c.want, c.name);
  }
  assert.deepEqual(arcs[1], [[0, 1], [1, 1]], 'reversing must not change the arc itself');
  assert.throws(() => ringPositions(arcs, [3]), /out of range/);
  assert.throws(() => ringPositions(arcs, [~3]), /out of range/);
});

test('objectRings walks collections, polygons with holes and multipolygons', () => {
  const arcs = [[[0, 0]], [[1, 1]], [[2, 2]]];
  const object = {
    type: 'GeometryCollection',
    geometries: [
      { type: 'Polygon', arcs: [[0], [1]] },
      { type: 'MultiPolygon', arcs: [[[2]], [[~0]]] },
      { type: null },
    ],
  };
  assert.deepEqual(objectRings(arcs, object), [[[0, 0]], [[1, 1]], [[2, 2]], [[0, 0]]]);
  assert.throws(() => objectRings(arcs, { type: 'LineString', arcs: [0] }), /no area/);
});

test('Raster.line draws Bresenham lines with both ends and wraps columns', () => {
  const cases = [
    { name: 'single pixel', line: [5, 5, 5, 5], want: ['5,5'] },
    { name: 'horizontal, drawn right to left', line: [3, 2, 0, 2], want: ['0,2', '1,2', '2,2', '3,2'] },
    { name: 'diagonal', line: [0, 0, 2, 2], want: ['0,0', '1,1', '2,2'] },
    { name: 'shallow slope', line: [0, 0, 5, 2], want: ['0,0', '1,0', '2,1', '3,1', '4,2', '5,2'] },
    { name: 'steep slope, upwards', line: [2, 5, 0, 0], want: ['0,0', '0,1', '1,2', '1,3', '2,4', '2,5'] },
    { name: 'across the right edge', line: [638, 0, 641, 0], want: ['0,0', '1,0', '638,0', '639,0'] },
    { name: 'across the left edge', line: [1, 7, -1, 7], want: ['0,7', '1,7', '639,7'] },
  ];
  for (const c of cases) {
    const r = new Raster();
    r.line(...c.line);
    assert.deepEqual(setPixels(r), c.want, c.name);
  }
});

test('Raster.ring draws coastline edges and leaves out seams', () => {
  // Each case is one ring of [lon, lat] positions in degrees.
  const cases = [
    {
      name: 'edge across the antimeridian goes the short way',
      ring: [[179.5, 0], [-179.5, 0]],
      want: ['0,160', '639,160'],
    },
    {
      name: 'the same edge the other way round',
      ring: [[-179.5, 0], [179.5, 0]],
      want: ['0,160', '639,160'],
    },
    {
      name: 'longitude +180 is column 640, wrapped to 0',
      ring: [[179.9, 45], [180, 45]],
      want: ['0,80', '639,80'],
    },
    {
      name: 'latitude -90 is row 320, clamped to 319',
      ring: [[0, -89.98], [0, -90]],
      want: ['320,319'],
    },
    {
      name: 'edges along -180 and +180 are not drawn',
      ring: [[-180, 10], [-180, 0], [180, 0], [180, -10]],
      want: [],
    },
    {
      // Coast along 70 S from 0 to 180 E (row 284, columns 320 ... 640, with
      // 640 wrapped to 0), then down the meridian, along the pole and back up.
      name: 'the pole closure of Antarctica is not drawn, its coast is',
      ring: [[0, -70], [90, -70], [180, -70], [180, -89.999], [0, -89.999], [-180, -89.999], [-180, -70]],
      want: ['0,284', ...Array.from({ length: 320 }, (_, k) => `${320 + k},284`)],
    },
  ];
  for (const c of cases) {
    const r = new Raster();
    r.ring(c.ring);
    assert.deepEqual(setPixels(r), c.want, c.name);
  }
});

test('toXbm writes bit 0 as the leftmost pixel, rows in order, 12 bytes a line', () => {
  const r = new Raster();
  r.set(1, 0); // byte 0, bit 1
  r.set(8, 0); // byte 1, bit 0
  r.set(639, 319); // last byte, bit 7
  const text = toXbm(r, 'm', ['provenance']);
  assert.match(text, /^\/\*\n \* provenance\n \*\/\n#define m_width 640\n#define m_height 320\n/);
  assert.match(text, /static unsigned char m_bits\[\] = \{\n/);
  const rows = text.split('\n').filter((l) => l.startsWith('   0x'));
  assert.equal(rows.length, Math.ceil((ROW_BYTES * HEIGHT) / 12));
  assert.ok(rows.slice(0, -1).every((l) => l.split(',').length === 13), 'full lines hold 12 bytes');
  const bits = parseXbmBits(text);
  assert.equal(bits.length, ROW_BYTES * HEIGHT);
  assert.equal(bits[0], 0x02);
  assert.equal(bits[1], 0x01);
  assert.equal(bits[bits.length - 1], 0x80);
  assert.equal(bits.reduce((n, b) => n + (b !== 0), 0), 3);
});

test('the committed bitmap has the expected shape', () => {
  const path = new URL('../../bitmaps/large_map.xbm', import.meta.url);
  const text = readFileSync(path, 'utf8');
  assert.match(text, /#define large_map_width 640\n#define large_map_height 320\n/);
  const bits = parseXbmBits(text);
  assert.equal(bits.length, ROW_BYTES * HEIGHT);
  const r = new Raster();
  r.bits.set(bits);
  const s = statistics(r);
  const rowsDrawn = s.rowCounts.flatMap((n, y) => (n > 0 ? [y] : []));

  // An outline, not filled land: about 6 % of the pixels.
  assert.ok(s.setPixels > 11000 && s.setPixels < 13500, `set pixels ${s.setPixels}`);
  // North coast of Greenland is the northernmost row; Antarctica the southernmost.
  assert.equal(rowsDrawn[0], 11, 'first row drawn');
  assert.equal(rowsDrawn[rowsDrawn.length - 1], 311, 'last row drawn (no pole closure line)');
  // Cape Horn, kept with the small islands of Tierra del Fuego.
  assert.ok(r.get(199, 259), 'Cape Horn at (199, 259)');
  assert.ok(s.rowCounts[259] <= 2, `row 259 holds ${s.rowCounts[259]} pixels`);
  // South Orkney Islands, a group of small islands, at about 60.6 S 45.5 W.
  assert.ok(s.rowCounts[267] > 0, 'South Orkneys on row 267');
  assert.deepEqual(s.emptyColumns, [], 'every column has a pixel');
  // No streak along a row (an edge drawn the long way across the map) and no
  // line down a map edge (edges along the antimeridian).
  assert.ok(Math.max(...s.rowCounts) < 320, `longest row ${Math.max(...s.rowCounts)}`);
  for (const x of [0, WIDTH - 1]) {
    let n = 0;
    for (let y = 0; y < HEIGHT; y++) n += r.get(x, y);
    assert.ok(n < 20, `column ${x} holds ${n} pixels`);
  }
});

test('rasterize rejects a topology without the object', () => {
  assert.throws(() => rasterize({ arcs: [], objects: {} }, 'land'), /no object "land"/);
});
