#include "places/cities.h"

#include <gtest/gtest.h>

using places::CityTable;

namespace {

std::string utf8(const QString& s) {
  return s.toStdString();
}

}  // namespace

TEST(CityTable, FindsByNameInTheShippedTable) {
  struct Case {
    const char* query;
    const char* name;
    const char* country;
  } cases[] = {
      {"Tokyo", "Tokyo", "JP"},
      {"New York City", "New York City", "US"},
      {"  new   york city ", "New York City", "US"},
      {"PARIS", "Paris", "FR"},  // the most populous Paris
      {"Paris,FR", "Paris", "FR"},
      {"paris, us", "Paris", "US"},
      {"London,CA", "London", "CA"},
      {"Zürich", "Zürich", "CH"},
      {"zurich", "Zürich", "CH"},  // the ASCII name
      {"ZÜRICH", "Zürich", "CH"},
      {"Sao Paulo", "São Paulo", "BR"},
      {"são paulo", "São Paulo", "BR"},
      {"Łódź", "Łódź", "PL"},
      {"lodz", "Łódź", "PL"},
      {"Mianzhu, Deyang, Sichuan", "Mianzhu, Deyang, Sichuan", "CN"},  // commas in a name
  };
  for (const auto& c : cases) {
    const auto m = CityTable::shipped().find(QString::fromUtf8(c.query));
    ASSERT_TRUE(m.city) << c.query << ": " << utf8(m.error);
    EXPECT_EQ(utf8(m.city->name), c.name) << c.query;
    EXPECT_EQ(utf8(m.city->country), c.country) << c.query;
  }
}

TEST(CityTable, NoMatchNamesWhatAndTheClosest) {
  struct Case {
    const char* query;
    const char* message;  // start of the message
    const char* closest;  // a name the message must offer, or ""
  } cases[] = {
      {"Pariss", "no city named \"Pariss\" (closest: ", "Paris,FR"},
      {"Tokio", "no city named \"Tokio\" (closest: ", "Tokyo,JP"},
      {"Tokyo,FR", "no city named \"Tokyo\" in FR (closest: ", ",FR"},
      {"", "no city name given", ""},
      {"   ", "no city name given", ""},
      {",DE", "no city name given", ""},
  };
  for (const auto& c : cases) {
    const auto m = CityTable::shipped().find(QString::fromUtf8(c.query));
    EXPECT_FALSE(m.city) << c.query;
    EXPECT_TRUE(m.error.startsWith(QString::fromUtf8(c.message))) << c.query << ": " << utf8(m.error);
    EXPECT_TRUE(m.error.contains(QString::fromUtf8(c.closest))) << c.query << ": " << utf8(m.error);
  }
}

// The closest names are the three fewest edits away (insertions, deletions and substitutions;
// a swap of two letters is two), ties in row order: from "Rome", Rom and Erome take one, Rmoe
// and Orme two (Rmoe the earlier row), Bonn three.
TEST(CityTable, ClosestNamesAreTheFewestEditsAway) {
  const char* tsv =
      "name\tasciiname\tcountry\tlatitude\tlongitude\tpopulation\n"
      "Rmoe\tRmoe\tAA\t1\t1\t10\n"
      "Rom\tRom\tAA\t1\t1\t10\n"
      "Orme\tOrme\tAA\t1\t1\t10\n"
      "Bonn\tBonn\tAA\t1\t1\t10\n"
      "Erome\tErome\tAA\t1\t1\t10\n";
  QString error;
  const auto table = CityTable::fromTsv(tsv, &error);
  ASSERT_TRUE(table) << utf8(error);
  EXPECT_EQ(utf8(table->find(u"Rome").error), "no city named \"Rome\" (closest: Rom,AA, Erome,AA, Rmoe,AA)");
}

// A name in a script the table does not use shares no letter with any name: each name is as
// many edits away as the query is long, so none is offered as close (they were: "Москва" got
// Lagos, Mumbai and Delhi, and "東京" two-letter names such as Bo).
TEST(CityTable, NoClosestNamesThatShareNoLetter) {
  for (const char* query : {"Москва", "東京", "Αθήνα"}) {
    const QString q = QString::fromUtf8(query);
    EXPECT_EQ(utf8(CityTable::shipped().find(q).error), utf8(QStringLiteral("no city named \"%1\"").arg(q)));
  }
}

// A query far longer than any name (a pasted text, a corrupted profile value) is close to none:
// the lookup offers no names, and so does not spend the query's length times the table's size.
TEST(CityTable, NoClosestNamesForAQueryFarLongerThanAnyName) {
  const QString query(200, u'x');
  const auto m = CityTable::shipped().find(query);
  EXPECT_FALSE(m.city);
  EXPECT_EQ(m.error, QStringLiteral("no city named \"%1\"").arg(query));
}

// Nor is such a query folded: Qt's decomposition moves the rest of the text for each letter
// that decomposes, a cost of the square of the length (half a minute for 900 kB of U+FDFA, each
// eighteen letters decomposed). A name spaced out stays well within the bound.
TEST(CityTable, AQueryFarLongerThanAnyNameIsNotFolded) {
  const QString query(300'000, QChar(0xFDFA));
  EXPECT_EQ(CityTable::shipped().find(query).error, QStringLiteral("no city named \"%1\"").arg(query));
  EXPECT_EQ(CityTable::shipped().find(query + QStringLiteral(", fr")).error,
            QStringLiteral("no city named \"%1\" in FR").arg(query));
  const auto spaced = CityTable::shipped().find(QStringLiteral("New%1York City").arg(QString(150, u' ')));
  ASSERT_TRUE(spaced.city) << utf8(spaced.error);
  EXPECT_EQ(utf8(spaced.city->name), "New York City");
}

// A small table: rows out of population order, a name that is another city's ASCII name.
TEST(CityTable, MostPopulousWinsWhateverTheRowOrder) {
  const char* tsv =
      "name\tasciiname\tcountry\tlatitude\tlongitude\tpopulation\n"
      "Springfield\tSpringfield\tUS\t39.80172\t-89.64371\t116565\n"
      "Springfield\tSpringfield\tUS\t37.21533\t-93.29824\t166810\n"
      "Springfield\tSpringfield\tAU\t-27.653\t152.917\t20000\n"
      "Malmo\tMalmo\tXX\t0\t0\t999999\n"
      "Malmö\tMalmo\tSE\t55.60587\t13.00073\t301706\n"
      "Twin\tTwin\tAA\t1\t1\t5000\n"
      "Twin\tTwin\tBB\t2\t2\t5000\n";
  QString error;
  const auto table = CityTable::fromTsv(tsv, &error);
  ASSERT_TRUE(table) << utf8(error);
  struct Case {
    const char* query;
    double lat;
  } cases[] = {
      {"springfield", 37.21533},    // larger of two US rows, the smaller listed first
      {"Springfield,AU", -27.653},  // country filter over population
      {"malmo", 0},                 // a name and another city's ASCII name: the larger wins
      {"Malmö", 0},                 // accents do not count: the same two rows
      {"Malmo,SE", 55.60587},       // the ASCII name, filtered
      {"twin", 1},                  // equal population: the earlier row
  };
  for (const auto& c : cases) {
    const auto m = table->find(QString::fromUtf8(c.query));
    ASSERT_TRUE(m.city) << c.query << ": " << utf8(m.error);
    EXPECT_EQ(m.city->lat, c.lat) << c.query;
  }
}

TEST(CityTable, RefusesMalformedRows) {
  const char* header = "name\tasciiname\tcountry\tlatitude\tlongitude\tpopulation\n";
  const char* rows[] = {
      "Nowhere\tNowhere\tXX\t1\t2\n",            // a column missing
      "Nowhere\tNowhere\tXX\t1\t2\t3\textra\n",  // one too many
      "Nowhere\tNowhere\tXXX\t1\t2\t3\n",        // not a two-letter code
      "Nowhere\tNowhere\tXX\tnorth\t2\t3\n",     // not a number
      "Nowhere\tNowhere\tXX\t91\t2\t3\n",        // latitude out of range
      "Nowhere\tNowhere\tXX\t1\t2\t3.5\n",       // population not an integer
      "\tNowhere\tXX\t1\t2\t3\n",                // no name
  };
  for (const char* row : rows) {
    QString error;
    EXPECT_FALSE(CityTable::fromTsv(QByteArray(header) + row, &error)) << row;
    EXPECT_TRUE(error.contains(QStringLiteral("line 2"))) << row << utf8(error);
  }
}

TEST(CityTable, NearestCityWithinADistance) {
  const CityTable& t = CityTable::shipped();
  double d = 0;
  const auto* c = t.nearest(48.8566, 2.3522, 100e3, &d);  // central Paris
  ASSERT_TRUE(c);
  EXPECT_EQ(utf8(c->name), "Paris");
  EXPECT_LT(d, 1000);
  EXPECT_FALSE(t.nearest(-40, -120, 100e3));  // south Pacific
  // Across the antimeridian: Fiji's cities (west of 180) from a point east of it.
  c = t.nearest(-18.14, -179.9, 200e3);
  ASSERT_TRUE(c);
  EXPECT_EQ(utf8(c->country), "FJ");

  // The distance given is the nearer city's: 0.2 deg of meridian at the equator is 22115 m on
  // WGS84 (6335439 m per radian there).
  const auto two = CityTable::fromTsv(
      "name\tasciiname\tcountry\tlatitude\tlongitude\tpopulation\n"
      "Near\tNear\tAA\t0\t0\t1\n"
      "Far\tFar\tAA\t1\t0\t1\n",
      nullptr);
  ASSERT_TRUE(two);
  d = -1;
  c = two->nearest(0.2, 0, 100e3, &d);
  ASSERT_TRUE(c);
  EXPECT_EQ(utf8(c->name), "Near");
  EXPECT_NEAR(d, 22115, 5);
}
