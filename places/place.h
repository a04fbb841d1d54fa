// A place as the user writes it: "LAT,LON" in decimal degrees, or a city name ("Tokyo",
// "New York City", "Paris,FR").
#pragma once

#include <QString>
#include <QStringView>
#include <optional>
#include <vector>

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
// (the message of CityTable::find; for a text of digits, signs, points and hemisphere letters
// that is no city, such as "52,5,13,4", what LAT,LON takes instead of the closest names).
PlaceParse parsePlace(QStringView text, const CityTable& cities = CityTable::shipped());

// A list of cities as the user writes it: "Tokyo,New York City,Paris,FR,Bo,SL".
//   text    names separated by commas; an item of exactly two capital ASCII letters (FR, US) is
//           the country code of the name before it, so "Paris,FR" is one city and "Paris,Fr" two
//           names; spaces around the commas are dropped
//   cities  the table to search (CityTable::find for each name)
// Returns the cities in list order (a city named twice is kept once), or an error naming the
// first item that is not found, an empty list or item, or a country code with no name before it.
struct CityListParse {
  std::vector<City> cities;
  QString error;  // one line when the list is not good; cities is then empty
};
CityListParse parseCityList(QStringView text, const CityTable& cities = CityTable::shipped());

}  // namespace places
