// Coastline raster from TopoJSON land polygons.
//
// The raster is 640 x 320, equirectangular: column x is longitude
// -180 + x*360/640 degrees, row y is latitude 90 - y*180/320 degrees.
// Rows are 80 bytes, row 0 first; bit 0 of a byte is its leftmost column.
// A set bit is a coastline pixel.

export const WIDTH = 640;
export const HEIGHT = 320;
export const ROW_BYTES = WIDTH / 8;

// Latitude below which a horizontal edge is taken as the artificial closure
// of a polygon around the South Pole (Natural Earth closes Antarctica at
// -89.999 degrees), in degrees.
const POLE_CLOSURE_LAT = -89.99;

// Decodes the arcs of a topology into arrays of [lon, lat] in degrees.
// Quantized topologies store each arc as a start position followed by deltas
// in integer units; position = cumulative sum * scale + translate.
// Unquantized topologies (no transform) store absolute positions.
export function decodeArcs(topology) {
  const t = topology.transform;
  return topology.arcs.map((arc) => {
    if (!t) return arc.map((p) => [p[0], p[1]]);
    const [sx, sy] = t.scale;
    const [tx, ty] = t.translate;
    let qx = 0;
    let qy = 0;
    return arc.map((p) => {
      qx += p[0];
      qy += p[1];
      return [qx * sx + tx, qy * sy + ty];
    });
  });
}

// Gives the positions of a ring made of the arcs at the given indices.
// Index ~i (that is, -i - 1) stands for arc i traversed backwards. Each arc
// after the first starts on the last position of the one before it, so that
// shared position is kept once.
export function ringPositions(arcs, indices) {
  const out = [];
  for (const index of indices) {
    const stored = arcs[index < 0 ? ~index : index];
    if (stored === undefined) throw new Error(`arc index ${index} out of range`);
    const arc = index < 0 ? stored.slice().reverse() : stored;
    const from = out.length > 0 ? 1 : 0;
    for (let k = from; k < arc.length; k++) out.push(arc[k]);
  }
  return out;
}

// Gives every ring (array of [lon, lat]) of the Polygon and MultiPolygon
// geometries of a topology object, in file order, given its decoded arcs.
export function objectRings(arcs, object) {
  const rings = [];
  const visit = (g) => {
    switch (g.type) {
      case 'GeometryCollection':
        g.geometries.forEach(visit);
        break;
      case 'Polygon':
        for (const ring of g.arcs) rings.push(ringPositions(arcs, ring));
        break;
      case 'MultiPolygon':
        for (const polygon of g.arcs) {
          for (const ring of polygon) rings.push(ringPositions(arcs, ring));
        }
        break;
      case null:
      case undefined:
        break;
      default:
        throw new Error(`geometry type ${g.type} has no area to outline`);
    }
  };
  visit(object);
  return rings;
}

// Gives true for an edge that is a seam of the data rather than a coastline:
// one lying along the +/-180 degree meridian (where polygons are cut; -180 and
// +180 are the same meridian, so an edge from one to the other lies along it
// too), or one lying along the pole closure of Antarctica. The data puts cut
// vertices at exactly +/-180, so the comparison is exact.
export function isSeamEdge(a, b) {
  if (Math.abs(a[0]) === 180 && Math.abs(b[0]) === 180) return true;
  return a[1] < POLE_CLOSURE_LAT && b[1] < POLE_CLOSURE_LAT;
}

// Gives the raster column (not yet wrapped) of a longitude in degrees.
export function columnOf(lon) {
  return Math.floor(((lon + 180) * WIDTH) / 360);
}

// Gives the raster row of a latitude in degrees, clamped to 0 ... 319 so that
// latitude -90 (row 320) lands on the bottom row.
export function rowOf(lat) {
  const y = Math.floor(((90 - lat) * HEIGHT) / 180);
  return Math.min(Math.max(y, 0), HEIGHT - 1);
}

// A 640 x 320 bit raster in the layout above.
export class Raster {
  constructor() {
    this.bits = new Uint8Array(ROW_BYTES * HEIGHT);
  }

  // Sets pixel (x, y); x wraps around the globe, y must lie in 0 ... 319.
  set(x, y) {
    if (!(y >= 0 && y < HEIGHT)) throw new RangeError(`row ${y} outside the raster`);
    const cx = ((x % WIDTH) + WIDTH) % WIDTH;
    this.bits[y * ROW_BYTES + (cx >> 3)] |= 1 << (cx & 7);
  }

  get(x, y) {
    return (this.bits[y * ROW_BYTES + (x >> 3)] >> (x & 7)) & 1;
  }

  // Draws a Bresenham line between pixels (x0, y0) and (x1, y1), both ends
  // included. The x values may lie outside 0 ... 639; set() wraps them.
  line(x0, y0, x1, y1) {
    const dx = Math.abs(x1 - x0);
    const dy = -Math.abs(y1 - y0);
    const sx = x0 < x1 ? 1 : -1;
    const sy = y0 < y1 ? 1 : -1;
    let err = dx + dy;
    let x = x0;
    let y = y0;
    for (;;) {
      this.set(x, y);
      if (x === x1 && y === y1) return;
      const e2 = 2 * err;
      if (e2 >= dy) {
        err += dy;
        x += sx;
      }
      if (e2 <= dx) {
        err += dx;
        y += sy;
      }
    }
  }

  // Draws the edges of a ring of [lon, lat] positions, leaving out seam edges.
  // An edge whose ends are more than 180 degrees of longitude apart crosses the
  // antimeridian: it is drawn the short way, wrapping at the map's sides.
  ring(positions) {
    for (let k = 1; k < positions.length; k++) {
      const a = positions[k - 1];
      const b = positions[k];
      if (isSeamEdge(a, b)) continue;
      let lonB = b[0];
      if (lonB - a[0] > 180) lonB -= 360;
      else if (a[0] - lonB > 180) lonB += 360;
      this.line(columnOf(a[0]), rowOf(a[1]), columnOf(lonB), rowOf(b[1]));
    }
  }
}

// Gives the raster with the outlines of every land polygon of the topology's
// object `name`.
export function rasterize(topology, name) {
  const object = topology.objects[name];
  if (!object) throw new Error(`topology has no object "${name}"`);
  const arcs = decodeArcs(topology);
  const raster = new Raster();
  for (const ring of objectRings(arcs, object)) raster.ring(ring);
  return raster;
}

// Gives the XBM text of a raster: a header comment, the width and height
// defines and the byte array, 12 bytes a line.
export function toXbm(raster, name, comment) {
  const lines = [];
  lines.push('/*');
  for (const c of comment) lines.push(c.length > 0 ? ` * ${c}` : ' *');
  lines.push(' */');
  lines.push(`#define ${name}_width ${WIDTH}`);
  lines.push(`#define ${name}_height ${HEIGHT}`);
  lines.push(`static unsigned char ${name}_bits[] = {`);
  const bytes = Array.from(raster.bits, (b) => `0x${b.toString(16).padStart(2, '0')}`);
  for (let k = 0; k < bytes.length; k += 12) {
    const last = k + 12 >= bytes.length;
    lines.push(`   ${bytes.slice(k, k + 12).join(', ')}${last ? ' };' : ','}`);
  }
  return lines.join('\n') + '\n';
}

// Gives a raw PBM (P4) image of the raster: set bits black on white.
export function toPbm(raster) {
  const header = Buffer.from(`P4\n${WIDTH} ${HEIGHT}\n`, 'ascii');
  const body = Buffer.alloc(ROW_BYTES * HEIGHT);
  for (let i = 0; i < body.length; i++) {
    // PBM puts the leftmost pixel in the most significant bit.
    let b = raster.bits[i];
    let r = 0;
    for (let j = 0; j < 8; j++) {
      r = (r << 1) | (b & 1);
      b >>= 1;
    }
    body[i] = r;
  }
  return Buffer.concat([header, body]);
}

// Gives the figures used to judge a raster by eye and against expectations.
export function statistics(raster) {
  let setPixels = 0;
  let nonZeroBytes = 0;
  for (const b of raster.bits) {
    if (b !== 0) nonZeroBytes++;
    for (let v = b; v; v &= v - 1) setPixels++;
  }
  const rowCounts = [];
  for (let y = 0; y < HEIGHT; y++) {
    let n = 0;
    for (let x = 0; x < WIDTH; x++) n += raster.get(x, y);
    rowCounts.push(n);
  }
  const emptyColumns = [];
  for (let x = 0; x < WIDTH; x++) {
    let n = 0;
    for (let y = 0; y < HEIGHT; y++) n += raster.get(x, y);
    if (n === 0) emptyColumns.push(x);
  }
  return { setPixels, nonZeroBytes, rowCounts, emptyColumns };
}
