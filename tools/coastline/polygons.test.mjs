// Tests of the land polygons: the cut at the antimeridian, the pole closure, the byte format,
// and the shape of the committed bitmaps/land_50m.inc.
// Run with: node --test tools/coastline/polygons.test.mjs

import assert from 'node:assert/strict';
import { readFileSync } from 'node:fs';
import { test } from 'node:test';
import { clipHalf, decode, encode, planarRings, toCArray } from './polygons.mjs';

const TURN = 360; // a grid of one step per degree of longitude, for readable fixtures

// Gives a ring's vertices as "x,y" strings with a trailing "~" on those whose incoming edge
// is a seam, starting from the smallest vertex so that the order is fixed.
function describe(ring) {
  const items = ring.map(([x, y, coast]) => `${x},${y}${coast ? '' : '~'}`);
  let first = 0;
  ring.forEach((p, k) => {
    const q = ring[first];
    if (p[0] < q[0] || (p[0] === q[0] && p[1] < q[1])) first = k;
  });
  return [...items.slice(first), ...items.slice(0, first)];
}

test('clipHalf puts crossings on the line and flags the edge along it a seam', () => {
  // A square from x = -2 to 2, every edge coast.
  const square = [
    [-2, 0, true],
    [2, 0, true],
    [2, 4, true],
    [-2, 4, true],
  ];
  const cases = [
    {
      name: 'keep x >= 0',
      got: clipHalf(square, 0, 1),
      want: [[0, 0, false], [2, 0, true], [2, 4, true], [0, 4, true]],
    },
    {
      name: 'keep x <= 0',
      got: clipHalf(square, 0, -1),
      want: [[-2, 0, true], [0, 0, true], [0, 4, false], [-2, 4, true]],
    },
    {
      // Crossings at y = -5/3 and 1/3, rounded to the grid.
      name: 'crossing y rounded',
      got: clipHalf([[-1, 0, true], [2, 1, true], [2, -5, true]], 0, 1),
      want: [[0, -2, true], [0, 0, false], [2, 1, true], [2, -5, true]],
    },
  ];
  for (const c of cases) assert.deepEqual(c.got, c.want, c.name);
});

test('planarRings cuts rings into the strip and closes rings around the pole', () => {
  const cases = [
    {
      name: 'ring inside the strip stays as it is',
      ring: [[10, 10, true], [20, 10, true], [20, 20, true]],
      want: [['10,10', '20,10', '20,20']],
    },
    {
      // From 358 across 360 = 0 to 2 and back: two pieces, each with a seam along its cut.
      name: 'ring across the antimeridian becomes two pieces',
      ring: [[358, 10, true], [2, 10, true], [2, 20, true], [358, 20, true]],
      want: [
        ['0,10~', '2,10', '2,20', '0,20'],
        ['358,10', '360,10', '360,20~', '358,20'],
      ],
    },
    {
      // Eastward around the globe at y = 50 from x = 0; closed down to y = 0 along the cut
      // meridian and back along the pole line, all three seams.
      name: 'ring around the south pole is closed along the pole line',
      ring: [[0, 50, true], [120, 50, true], [240, 50, true]],
      want: [['0,0~', '0,50~', '120,50', '240,50', '360,50', '360,0~']],
    },
    {
      name: 'a strip without area along the pole line is dropped',
      ring: [[0, 0, false], [120, 0, false], [240, 0, false]],
      want: [],
    },
  ];
  for (const c of cases) assert.deepEqual(planarRings(c.ring, TURN).map(describe), c.want, c.name);
  assert.throws(() => planarRings([[0, 300, true], [120, 300, true], [240, 300, true]], TURN), /north pole/);
});

test('encode and decode agree on deltas, signs, flags and multi-byte varints', () => {
  const land = {
    transform: { scale: [360 / 99999, 0.5], translate: [-180, -89.999] },
    rings: [
      { points: [[0, 0], [99999, 5], [200, 99999]], coast: [true, false, true] },
      { points: [[7, 7], [6, 8], [5, 7]], coast: [false, true, true] },
    ],
  };
  const bytes = encode(land);
  assert.equal(bytes.subarray(0, 5).toString('latin1'), 'UXCL\x01');
  assert.equal(bytes.readDoubleLE(5), 360 / 99999);
  assert.equal(bytes.readDoubleLE(29), -89.999);
  const back = decode(bytes);
  assert.deepEqual(back.rings, land.rings);
  assert.equal(back.maxX, 99999);
  assert.equal(back.maxY, 99999);
  // Ring count 2, first ring 3 vertices, first vertex zigzag(0) * 2 + 1 = 1 and zigzag(0) = 0.
  assert.deepEqual([...bytes.subarray(37 + 6, 37 + 6 + 4)], [2, 3, 1, 0]);
  assert.throws(() => decode(bytes.subarray(0, bytes.length - 1)), /truncated/);
  assert.throws(() => decode(Buffer.concat([bytes, Buffer.from([0])])), /after the last ring/);
  assert.throws(() => encode({ ...land, rings: [{ points: [[-1, 0]], coast: [true] }] }), /off the grid/);
});

test('toCArray writes every byte in decimal, lines of at most 100 characters', () => {
  const bytes = Buffer.from(Array.from({ length: 300 }, (_, k) => k % 256));
  const text = toCArray(bytes, 'data', ['provenance']);
  assert.match(text, /^\/\*\n \* provenance\n \*\/\nstatic const unsigned char data\[300\] = \{\n/);
  assert.ok(text.split('\n').every((l) => l.length <= 100));
  assert.deepEqual(parseCArray(text), bytes);
});

// Gives the bytes of the array in a C text written by toCArray.
function parseCArray(text) {
  const body = text.slice(text.indexOf('{') + 1, text.lastIndexOf('}'));
  return Buffer.from(body.split(',').filter((s) => s.trim() !== '').map((s) => Number(s.trim())));
}

test('the committed polygons have the shape of the world and draw no seams', () => {
  const text = readFileSync(new URL('../../bitmaps/land_50m.inc', import.meta.url), 'utf8');
  const { transform, maxX, maxY, rings } = decode(parseCArray(text));
  const lonOf = (x) => x * transform.scale[0] + transform.translate[0];
  const latOf = (y) => y * transform.scale[1] + transform.translate[1];
  assert.equal(lonOf(0), -180);
  assert.equal(lonOf(maxX), 180);
  assert.ok(rings.length > 1400 && rings.length < 1450, `${rings.length} rings`);
  let longest = 0;
  let coastAlongPole = 0;
  let coastAlongCut = 0;
  let seams = 0;
  for (const { points, coast } of rings) {
    assert.ok(points.length >= 3);
    points.forEach((p, k) => {
      assert.ok(p[0] >= 0 && p[0] <= maxX && p[1] >= 0 && p[1] <= maxY);
      if (!coast[k]) return void seams++;
      const q = points[(k + points.length - 1) % points.length];
      longest = Math.max(longest, Math.abs(lonOf(p[0]) - lonOf(q[0])));
      if (latOf(p[1]) < -89.99 && latOf(q[1]) < -89.99) coastAlongPole++;
      if (p[0] === q[0] && (p[0] === 0 || p[0] === maxX)) coastAlongCut++;
    });
  }
  // No coast edge streaks across the map: the longest is a few degrees (Antarctic ice shelf).
  assert.ok(longest < 10, `longest coast edge ${longest} degrees of longitude`);
  assert.equal(coastAlongPole, 0);
  assert.equal(coastAlongCut, 0);
  assert.ok(seams > 0 && seams < 40, `${seams} seam edges`);
});
