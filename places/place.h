// A place as the user writes it: "LAT,LON" in decimal degrees, or a city name ("Tokyo",
// "New York City", "Paris,FR").
#pragma once

#include <QString>
#include <QStringView>
#include <optional>

#include "places/cities.h"

namespace places {

struct Place {
  double lat = 0;              // degrees north, [-90, 90]
  double lon = 0;              // degrees east, [-180, 180]
  const City* city = nullptr;  // the city named, or nullptr for coordinates
};

struct PlaceParse {
  std::optional<Place> place;
  QString error;  // one line when place is empty
};

// The place text names.
//   text    "LAT,LON" (two decimal numbers, optional sign, spaces allowed around the comma;
//           latitude in [-90, 90], longitude in [-180, 180]) or a city query for
//           CityTable::find
//   cities  the table to search
// Returns the place, or an error: empty text, coordinates out of range, or no such city
// (the message of CityTable::find).
PlaceParse parsePlace(QStringView text, const CityTable& cities = CityTable::shipped());

}  // namespace places
