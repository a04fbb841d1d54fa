/*
 * Checks the text places::dataAttribution returns for each of three section names, and that a name
 * it does not know gives an empty string.
 */
#include "places/attribution.h"

#include <gtest/gtest.h>

#include <QStringList>

// Each section names both data sets with their licences, in the form its reader expects.
TEST(DataAttribution, SectionsNameBothLicences) {
  const QString about = places::dataAttribution(u"about");
  for (const char* needle : {"OpenStreetMap contributors", "Open Database License", "GeoNames", "CC BY 4.0"})
    EXPECT_TRUE(about.contains(QString::fromLatin1(needle))) << needle;

  // A newline at the end would split off a third, empty string and fail the size check, which also
  // guards the indexing below.
  const QStringList appstream = places::dataAttribution(u"appstream").split(u'\n');
  ASSERT_EQ(appstream.size(), 2);
  EXPECT_EQ(appstream[0], QStringLiteral("MIT AND ODbL-1.0 AND CC-BY-4.0"));
  EXPECT_TRUE(appstream[1].startsWith(u"<p>") && appstream[1].endsWith(u"</p>"));

  const QString copyright = places::dataAttribution(u"copyright");
  EXPECT_TRUE(copyright.startsWith(u"Files: data/zones.bin\n"));
  // The leading newline makes each field match only at the start of a line.
  EXPECT_TRUE(copyright.contains(u"\nLicense: ODbL-1.0\n"));
  EXPECT_TRUE(copyright.contains(u"\nFiles: data/cities.tsv\n"));
  EXPECT_TRUE(copyright.contains(u"\nLicense: CC-BY-4.0\n"));
  EXPECT_FALSE(copyright.contains(u'#'));

  EXPECT_TRUE(places::dataAttribution(u"nothing").isEmpty());
}
