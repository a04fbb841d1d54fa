#include "places/zones.h"

#include <QResource>
#include <algorithm>
#include <array>
#include <bit>
#include <cmath>
#include <cstring>

namespace places {

namespace {

uint64_t load64(const unsigned char* p) {
  uint64_t v;
  std::memcpy(&v, p, sizeof v);
  if constexpr (std::endian::native == std::endian::big) v = __builtin_bswap64(v);
  return v;
}

uint32_t load32(const unsigned char* p) {
  uint32_t v;
  std::memcpy(&v, p, sizeof v);
  if constexpr (std::endian::native == std::endian::big) v = __builtin_bswap32(v);
  return v;
}

uint64_t ceilDiv(uint64_t n, uint64_t d) {
  return (n + d - 1) / d;
}
uint64_t pad8(uint64_t n) {
  return ceilDiv(n, 8) * 8;
}

bool bitAt(const unsigned char* words, uint32_t i) {
  return (load64(words + 8 * (i >> 6)) >> (i & 63)) & 1;
}

// One bits of a whole vector of `bits` bits (the bits past the end are zero in the file).
uint64_t popcountAll(const unsigned char* words, uint64_t bits) {
  uint64_t ones = 0;
  for (uint64_t w = 0; w < ceilDiv(bits, 64); w++)
    ones += static_cast<uint64_t>(std::popcount(load64(words + 8 * w)));
  return ones;
}

// Whether the rank directory of a bit vector of `bits` bits holds the ones before each block
// of 256 bits.
bool directoryMatches(const unsigned char* words, const unsigned char* directory, uint64_t bits) {
  uint64_t ones = 0;
  for (uint64_t b = 0; b < ceilDiv(bits, 256); b++) {
    if (load32(directory + 4 * b) != ones) return false;
    for (uint64_t w = 4 * b; w < std::min(4 * b + 4, ceilDiv(bits, 64)); w++)
      ones += static_cast<uint64_t>(std::popcount(load64(words + 8 * w)));
  }
  return true;
}

// A longitude reduced into [-180, 180].
double wrapLon(double lon) {
  return lon >= -180.0 && lon <= 180.0 ? lon : std::remainder(lon, 360.0);
}

constexpr std::array<const char*, 25> kNautical = {
    "Etc/GMT+12", "Etc/GMT+11", "Etc/GMT+10", "Etc/GMT+9", "Etc/GMT+8", "Etc/GMT+7", "Etc/GMT+6",
    "Etc/GMT+5",  "Etc/GMT+4",  "Etc/GMT+3",  "Etc/GMT+2", "Etc/GMT+1", "Etc/GMT",   "Etc/GMT-1",
    "Etc/GMT-2",  "Etc/GMT-3",  "Etc/GMT-4",  "Etc/GMT-5", "Etc/GMT-6", "Etc/GMT-7", "Etc/GMT-8",
    "Etc/GMT-9",  "Etc/GMT-10", "Etc/GMT-11", "Etc/GMT-12"};

}  // namespace

std::string_view nauticalZone(double lon) {
  // N hours east of Greenwich is UTC+N, which the tz database calls Etc/GMT-N.
  const long n = std::clamp(std::lround(wrapLon(lon) / 15.0), -12L, 12L);
  return kNautical[static_cast<size_t>(n + 12)];
}

std::optional<ZoneMap> ZoneMap::fromBytes(QByteArrayView bytes, QString* error) {
  auto fail = [error](const QString& why) {
    if (error) *error = QStringLiteral("not a zones file: ") + why;
    return std::nullopt;
  };
  const auto* p = reinterpret_cast<const unsigned char*>(bytes.data());
  const uint64_t size = static_cast<uint64_t>(bytes.size());
  if (size < 24 || std::memcmp(p, "UZT1", 4) != 0) return fail(QStringLiteral("no UZT1 header"));
  ZoneMap map;
  map.depth_ = p[4];
  map.bits_ = p[5];
  const uint32_t n = p[6] | (p[7] << 8);
  map.internal_ = load32(p + 8);
  map.leaves_ = load32(p + 12);
  map.stored_ = load32(p + 16);
  const uint32_t nameBytes = load32(p + 20);
  if (map.depth_ < 1 || map.depth_ > 30) return fail(QStringLiteral("depth %1 out of range").arg(map.depth_));
  if (map.bits_ < 1 || map.bits_ > 16 || (1u << map.bits_) <= n)
    return fail(QStringLiteral("%1-bit values cannot hold %2 zones").arg(map.bits_).arg(n));
  if (map.internal_ < 1 || map.internal_ > (1u << 30) || map.leaves_ != 3 * map.internal_ + 1 ||
      map.stored_ < 1 || map.stored_ > map.leaves_)
    return fail(QStringLiteral("inconsistent node counts"));

  // Section offsets, each a multiple of 8 bytes; 64-bit sums cannot overflow from 32-bit counts.
  uint64_t at = pad8(24 + uint64_t{nameBytes});
  const uint64_t tAt = at;
  at += 8 * ceilDiv(4 * uint64_t{map.internal_}, 64);
  const uint64_t trAt = at;
  at += pad8(4 * ceilDiv(4 * uint64_t{map.internal_}, 256));
  const uint64_t eAt = at;
  at += 8 * ceilDiv(map.leaves_, 64);
  const uint64_t erAt = at;
  at += pad8(4 * ceilDiv(map.leaves_, 256));
  const uint64_t vAt = at;
  at += 8 * ceilDiv(uint64_t{map.stored_} * static_cast<uint64_t>(map.bits_), 64) + 8;
  if (at != size) return fail(QStringLiteral("%1 bytes where the header makes %2").arg(size).arg(at));

  // Zone names: n NUL-terminated strings filling the name block.
  const char* name = reinterpret_cast<const char*>(p + 24);
  const char* end = name + nameBytes;
  while (name < end) {
    const char* nul = static_cast<const char*>(std::memchr(name, '\0', static_cast<size_t>(end - name)));
    if (nul == nullptr || nul == name) return fail(QStringLiteral("bad name block"));
    map.names_.emplace_back(name, static_cast<size_t>(nul - name));
    name = nul + 1;
  }
  if (map.names_.size() != n)
    return fail(QStringLiteral("%1 names where the header says %2").arg(map.names_.size()).arg(n));

  map.tree_ = p + tAt;
  map.treeRank_ = p + trAt;
  map.edge_ = p + eAt;
  map.edgeRank_ = p + erAt;
  map.values_ = p + vAt;
  // The tree is whole (every internal slot but the root's is a node: M - 1 ones) and every
  // stored value has its leaf (X ones in E, the first leaf storing), so no walk leaves the file.
  if (popcountAll(map.tree_, 4 * uint64_t{map.internal_}) != map.internal_ - 1)
    return fail(QStringLiteral("tree bits do not match the node count"));
  if (popcountAll(map.edge_, map.leaves_) != map.stored_ || !bitAt(map.edge_, 0))
    return fail(QStringLiteral("leaf bits do not match the value count"));
  if (!directoryMatches(map.tree_, map.treeRank_, 4 * uint64_t{map.internal_}))
    return fail(QStringLiteral("bad tree rank directory"));
  if (!directoryMatches(map.edge_, map.edgeRank_, map.leaves_))
    return fail(QStringLiteral("bad leaf rank directory"));
  return map;
}

uint32_t ZoneMap::rank(const unsigned char* words, const unsigned char* directory, uint32_t i) const {
  uint32_t ones = load32(directory + 4 * (i >> 8));
  for (uint32_t w = (i >> 8) * 4; w < (i >> 6); w++)
    ones += static_cast<uint32_t>(std::popcount(load64(words + 8 * w)));
  if (i & 63)
    ones +=
        static_cast<uint32_t>(std::popcount(load64(words + 8 * (i >> 6)) & ((uint64_t{1} << (i & 63)) - 1)));
  return ones;
}

std::optional<std::string_view> ZoneMap::landZoneAt(double lat, double lon) const {
  if (!std::isfinite(lat) || !std::isfinite(lon)) return std::nullopt;
  lon = wrapLon(lon);
  // The same arithmetic as the generator's reader, so that points on cell edges agree.
  const double cells = std::ldexp(1.0, depth_);
  const double cx = std::floor(((lon + 180.0) / 360.0) * cells);
  const double cy = std::floor(((90.0 - lat) / 180.0) * cells);
  const auto x = static_cast<uint32_t>(std::clamp(cx, 0.0, cells - 1));
  const auto y = static_cast<uint32_t>(std::clamp(cy, 0.0, cells - 1));
  uint32_t node = 0;
  for (int d = 0; d < depth_; d++) {
    const int shift = depth_ - 1 - d;
    const uint32_t slot = 4 * node + (((y >> shift) & 1) << 1) + ((x >> shift) & 1);
    const uint32_t before = rank(tree_, treeRank_, slot);
    if (bitAt(tree_, slot)) {
      node = before + 1;
      continue;
    }
    const uint32_t leaf = slot - before;
    // The leaf's value is the last one stored at or before it (leaf 0 always stores).
    const uint32_t k = rank(edge_, edgeRank_, leaf) + (bitAt(edge_, leaf) ? 1 : 0) - 1;
    const uint64_t bit = uint64_t{k} * static_cast<uint64_t>(bits_);
    // Two whole words hold any value; the file ends with a spare word for the last one. The
    // pair is shifted right by the value's offset without a 128-bit type (32-bit targets have
    // none); a shift by 64 would be undefined, so offset 0 takes the first word alone.
    const unsigned char* w = values_ + 8 * (bit >> 6);
    const auto offset = static_cast<unsigned>(bit & 63);
    const uint64_t joined =
        offset == 0 ? load64(w) : (load64(w) >> offset) | (load64(w + 8) << (64 - offset));
    const auto value = static_cast<uint32_t>(joined & ((1u << bits_) - 1));
    if (value < names_.size()) return names_[value];
    return std::nullopt;
  }
  return std::nullopt;  // a tree deeper than its header says: no zone
}

std::string_view ZoneMap::zoneAt(double lat, double lon) const {
  if (!std::isfinite(lat) || !std::isfinite(lon)) return {};
  if (const auto land = landZoneAt(lat, lon)) return *land;
  return nauticalZone(lon);
}

const ZoneMap& ZoneMap::shipped() {
  static const ZoneMap map = [] {
    // Built in uncompressed (see CMakeLists.txt), so data() is the file itself.
    QResource resource(QStringLiteral(":/places/zones.bin"));
    QString error;
    auto m = resource.isValid() && resource.compressionAlgorithm() == QResource::NoCompression
                 ? fromBytes(QByteArrayView(resource.data(), static_cast<qsizetype>(resource.size())), &error)
                 : std::nullopt;
    if (!m) qFatal("places: the built-in zones file is unusable: %s", qPrintable(error));
    return *m;
  }();
  return map;
}

}  // namespace places
