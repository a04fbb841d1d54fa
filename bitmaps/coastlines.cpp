// Decoding of the land polygons; the byte format is described in coastlines.h.
#include "bitmaps/coastlines.h"

#include <bit>
#include <cmath>
#include <cstdint>
#include <cstring>

namespace {

#include "bitmaps/land_50m.inc"

constexpr unsigned char kMagic[4] = {'U', 'X', 'C', 'L'};
constexpr unsigned char kVersion = 1;
// Fewest bytes a ring takes: its count and three vertices of two one-byte varints.
constexpr std::size_t kSmallestRing = 1 + 3 * 2;

// Reads the format's fields from the front of a byte span, failing (and staying failed) at the
// first field that does not fit.
class Reader {
 public:
  explicit Reader(std::span<const unsigned char> bytes) : bytes_(bytes) {}

  bool ok() const { return ok_; }
  std::size_t left() const { return bytes_.size() - at_; }

  // An unsigned LEB128 value below 2^32; 0 and a failure when it is longer or truncated.
  std::uint32_t varint() {
    std::uint64_t v = 0;
    for (int shift = 0; ok_ && shift < 35; shift += 7) {
      if (at_ == bytes_.size()) break;
      const unsigned b = bytes_[at_++];
      v |= static_cast<std::uint64_t>(b & 0x7Fu) << shift;
      if ((b & 0x80u) == 0) {
        if (v > UINT32_MAX) break;
        return static_cast<std::uint32_t>(v);
      }
    }
    ok_ = false;
    return 0;
  }

  // A little-endian IEEE 754 binary64 number.
  double binary64() {
    if (left() < 8) {
      ok_ = false;
      return 0.0;
    }
    std::uint64_t bits = 0;
    for (int k = 7; k >= 0; --k) bits = (bits << 8) | bytes_[at_ + static_cast<std::size_t>(k)];
    at_ += 8;
    return std::bit_cast<double>(bits);
  }

  bool expect(std::span<const unsigned char> want) {
    if (left() < want.size() || std::memcmp(bytes_.data() + at_, want.data(), want.size()) != 0) ok_ = false;
    if (ok_) at_ += want.size();
    return ok_;
  }

 private:
  std::span<const unsigned char> bytes_;
  std::size_t at_ = 0;
  bool ok_ = true;
};

// zigzag(v) = 2v for v >= 0, -2v - 1 for v < 0, undone.
std::int64_t unzigzag(std::uint32_t z) {
  return (z & 1u) != 0 ? -static_cast<std::int64_t>(z >> 1) - 1 : static_cast<std::int64_t>(z >> 1);
}

// Appends the runs of coast edges of a ring to coasts: coast[k] flags the edge from vertex
// k - 1 (cyclically) to vertex k.
void appendCoasts(const QPolygonF& ring, const QList<bool>& coast, QList<QPolygonF>& coasts) {
  const qsizetype n = ring.size();
  qsizetype seam = coast.indexOf(false);
  if (seam < 0) {
    QPolygonF closed = ring;
    closed.append(ring.first());
    coasts.append(closed);
    return;
  }
  // Walk once around from the seam's end, so that every run starts after a seam.
  QPolygonF run;
  for (qsizetype e = 1; e <= n; ++e) {
    const qsizetype k = (seam + e) % n;
    if (coast[k]) {
      if (run.isEmpty()) run.append(ring[(k + n - 1) % n]);
      run.append(ring[k]);
    } else if (!run.isEmpty()) {
      coasts.append(run);
      run.clear();
    }
  }
}

}  // namespace

namespace bitmaps {

std::optional<Coastlines> decodeCoastlines(std::span<const unsigned char> bytes) {
  Reader in(bytes);
  if (!in.expect(kMagic) || !in.expect(std::span(&kVersion, 1))) return std::nullopt;
  const double scaleX = in.binary64(), scaleY = in.binary64();
  const double translateX = in.binary64(), translateY = in.binary64();
  const std::int64_t maxX = in.varint(), maxY = in.varint();
  const std::uint32_t ringCount = in.varint();
  if (!in.ok() || !std::isfinite(scaleX) || !std::isfinite(scaleY) || !std::isfinite(translateX) ||
      !std::isfinite(translateY) || ringCount > in.left() / kSmallestRing) {
    return std::nullopt;
  }

  Coastlines out;
  out.rings.reserve(ringCount);
  out.land.setFillRule(Qt::OddEvenFill);
  std::int64_t x = 0, y = 0;
  QList<bool> coast;
  for (std::uint32_t r = 0; r < ringCount; ++r) {
    const std::uint32_t n = in.varint();
    // Every vertex takes at least two bytes.
    if (!in.ok() || n < 3 || n > in.left() / 2) return std::nullopt;
    QPolygonF ring;
    ring.reserve(n);
    coast.resize(n);
    for (std::uint32_t k = 0; k < n; ++k) {
      const std::uint32_t fx = in.varint();
      x += unzigzag(fx >> 1);
      y += unzigzag(in.varint());
      if (!in.ok() || x < 0 || x > maxX || y < 0 || y > maxY) return std::nullopt;
      coast[k] = (fx & 1u) != 0;
      ring.append(QPointF(static_cast<double>(x) * scaleX + translateX,
                          static_cast<double>(y) * scaleY + translateY));
    }
    appendCoasts(ring, coast, out.coasts);
    out.land.addPolygon(ring);
    out.land.closeSubpath();
    out.rings.append(std::move(ring));
  }
  if (in.left() != 0) return std::nullopt;
  return out;
}

std::span<const unsigned char> builtInCoastlineBytes() {
  return land_50m_bytes;
}

const Coastlines& coastlines() {
  // A corrupt built-in array (which the tests would catch) leaves the map without land.
  static const Coastlines decoded = decodeCoastlines(builtInCoastlineBytes()).value_or(Coastlines{});
  return decoded;
}

}  // namespace bitmaps
