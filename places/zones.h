// The time zone of a point on the Earth: the IANA zone of the shipped boundary data on land
// (and in territorial waters), the nautical zone of the longitude at sea.
#pragma once

#include <QByteArrayView>
#include <QString>
#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

namespace places {

// Nautical time zone of a longitude.
//   lon  degrees east, any finite value (reduced into [-180, 180] first)
// Returns "Etc/GMT-N" east of Greenwich, "Etc/GMT+N" west of it (the tz database's sign:
// the name gives UTC minus local time), "Etc/GMT" for N = 0, with N = lon / 15 rounded to
// the nearest integer (halves away from zero), 0 <= N <= 12. Static storage.
std::string_view nauticalZone(double lon);

// A quadtree of zone regions read from a zones file (data/zones.bin, written by
// tools/places/zones.mjs, whose header describes the format). Cells of the finest level are
// 360 / 2^D degrees of longitude by 180 / 2^D degrees of latitude; a point takes the value of
// the leaf whose cell holds it. The map does not own the bytes it reads.
class ZoneMap {
 public:
  // The map of a zones file held in bytes, which must outlive the map; nullopt with a reason
  // in *error when the bytes are not a well-formed zones file (every size and offset is
  // checked against the length before use).
  static std::optional<ZoneMap> fromBytes(QByteArrayView bytes, QString* error);

  // The map of the shipped data/zones.bin, built into the program. Read on first use.
  static const ZoneMap& shipped();

  // Zone of a point.
  //   lat  degrees north, [-90, 90] (values beyond are clamped)
  //   lon  degrees east, any finite value (reduced into [-180, 180])
  // Returns the IANA zone name of the land region there, or nauticalZone(lon) at sea; an
  // empty view when lat or lon is not finite. The view points into the file's bytes or to
  // static storage.
  std::string_view zoneAt(double lat, double lon) const;

  // The zone at a point on land, or nullopt at sea (where zoneAt gives the nautical zone) and
  // when lat or lon is not finite.
  std::optional<std::string_view> landZoneAt(double lat, double lon) const;

  // The zone names the file holds, in file order (sorted by code unit).
  const std::vector<std::string_view>& names() const { return names_; }

 private:
  ZoneMap() = default;
  // Number of one bits before bit i of the bit vector at words, by its rank directory.
  uint32_t rank(const unsigned char* words, const unsigned char* directory, uint32_t i) const;

  int depth_ = 0;
  int bits_ = 0;
  std::vector<std::string_view> names_;
  const unsigned char* tree_ = nullptr;      // T: child q of node n is internal when bit 4 n + q is set
  const unsigned char* treeRank_ = nullptr;  // TR: u32 ones before each 256 bits of T
  const unsigned char* edge_ = nullptr;      // E: leaf i stores a value when bit i is set
  const unsigned char* edgeRank_ = nullptr;  // ER: as TR, for E
  const unsigned char* values_ = nullptr;    // V: packed values of bits_ bits
  uint32_t internal_ = 0;
  uint32_t leaves_ = 0;
  uint32_t stored_ = 0;
};

}  // namespace places
