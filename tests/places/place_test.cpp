#include "places/place.h"

#include <gtest/gtest.h>

using places::parsePlace;

TEST(ParsePlace, CoordinatesOrCity) {
  struct Case {
    const char* text;
    double lat, lon;
    const char* city;  // "" for coordinates
  } cases[] = {
      {"35.6895,139.69171", 35.6895, 139.69171, ""},
      {" -33.9 , 18.4 ", -33.9, 18.4, ""},
      {"+90,-180", 90, -180, ""},
      {"0,180", 0, 180, ""},
      {".5,-.25", 0.5, -0.25, ""},
      {"52,13", 52, 13, ""},
      {"Tokyo", 35.6895, 139.69171, "Tokyo"},
      {"Paris,FR", 48.85341, 2.3488, "Paris"},
      {"berlin", 52.52437, 13.41053, "Berlin"},
  };
  for (const auto& c : cases) {
    const auto p = parsePlace(QString::fromUtf8(c.text));
    ASSERT_TRUE(p.place) << c.text << ": " << p.error.toStdString();
    EXPECT_DOUBLE_EQ(p.place->lat, c.lat) << c.text;
    EXPECT_DOUBLE_EQ(p.place->lon, c.lon) << c.text;
    EXPECT_EQ(p.place->city ? p.place->city->name.toStdString() : std::string(), c.city) << c.text;
  }
}

TEST(ParsePlace, BadInput) {
  struct Case {
    const char* text;
    const char* message;  // start of the error
  } cases[] = {
      {"", "empty place"},
      {" \t ", "empty place"},
      {"90.5,0", "latitude 90.5 is not in [-90, 90]"},
      {"-90.01,0", "latitude -90.01 is not in [-90, 90]"},
      {"0,-180.01", "longitude -180.01 is not in [-180, 180]"},
      {"Qwzxy", "no city named \"Qwzxy\""},
      {"1e3,5", "no city named \"1e3,5\""},  // not plain decimals: taken as a name
      {"52,", "no city named"},
      // Meant as coordinates: what LAT,LON takes, not the names closest to it ("Sector 4,RO").
      {"52,5,13,4", "no city named \"52,5,13,4\", and not LAT,LON: two decimal numbers with a point"},
      {"52.5N, 13.4E", "no city named \"52.5N, 13.4E\", and not LAT,LON"},
      {"33°55'S,18°25'E", "no city named \"33°55'S,18°25'E\", and not LAT,LON"},
      {"59.9N,10.7E", "no city named \"59.9N,10.7E\", and not LAT,LON"},  // 0 and 9 are digits too
      {"Lyon 3", "no city named \"Lyon 3\" (closest: Lyon"},              // a name with a digit stays a name
  };
  for (const auto& c : cases) {
    const auto p = parsePlace(QString::fromUtf8(c.text));
    EXPECT_FALSE(p.place) << c.text;
    EXPECT_TRUE(p.error.startsWith(QString::fromUtf8(c.message))) << c.text << ": " << p.error.toStdString();
  }
}

// Long runs of digits (a corrupted profile value, a pasted text) are read in one pass: one that
// is no coordinate pair falls through to the city lookup, one that is a pair still reads as it.
// A number with more than one way to split its digits took minutes to refuse here.
TEST(ParsePlace, LongDigitRuns) {
  const QString ones(300'000, u'1'), zeros(300'000, u'0');
  const QString notPairs[] = {ones + QStringLiteral(",2x"), ones + u'.' + ones + QStringLiteral(",2x"),
                              QStringLiteral("1,") + ones + u'x'};
  for (const QString& text : notPairs) {
    const auto p = parsePlace(text);
    EXPECT_FALSE(p.place) << text.right(8).toStdString();
    EXPECT_TRUE(p.error.startsWith(QStringLiteral("no city named"))) << text.right(8).toStdString();
  }
  const auto p = parsePlace(zeros + QStringLiteral("52.5, -") + zeros + QStringLiteral("13.25"));
  ASSERT_TRUE(p.place) << p.error.left(80).toStdString();
  EXPECT_EQ(p.place->lat, 52.5);
  EXPECT_EQ(p.place->lon, -13.25);
}

// The list rule: commas separate names, a two-capital item is the country of the name before it.
TEST(ParseCityList, SplitsNamesAndCountryCodes) {
  struct Case {
    const char* text;
    const char* want;   // "Name CC|Name CC|..." when good
    const char* error;  // start of the error otherwise
  } cases[] = {
      {"Tokyo,New York City,London", "Tokyo JP|New York City US|London GB", ""},
      {" Paris , FR ,Paris,US", "Paris FR|Paris US", ""},
      {"Bo,SL,Wa", "Bo SL|Wa GH", ""},            // two-letter names stay names
      {"Paris,Fr", "", "no city named \"Fr\""},   // only capitals make a country code
      {"London,london,LONDON", "London GB", ""},  // named twice, kept once
      {"", "", "empty city name"},
      {"Tokyo,,London", "", "empty city name"},
      {"FR,Paris", "", "country code FR has no city name before it"},
      {"Paris,FR,US", "", "country code US has no city name before it"},
      {"Tokyo,Pariss", "", "no city named \"Pariss\""},
  };
  for (const auto& c : cases) {
    const places::CityListParse got = places::parseCityList(QString::fromUtf8(c.text));
    QStringList names;
    for (const places::City& city : got.cities) names << city.name + u' ' + city.country;
    EXPECT_EQ(names.join(u'|').toStdString(), c.want) << c.text;
    const bool errorAsWanted =
        *c.error ? got.error.startsWith(QString::fromUtf8(c.error)) : got.error.isEmpty();
    EXPECT_TRUE(errorAsWanted) << c.text << ": " << got.error.toStdString();
  }
}
