// Attribution of the shipped place data (zone boundaries, ODbL 1.0; GeoNames cities, CC BY
// 4.0), kept in data/places-attribution.txt and built into the program.
#pragma once

#include <QString>
#include <QStringView>

namespace places {

// One section of data/places-attribution.txt, without its [name] line, comment lines and
// surrounding blank lines.
//   name  "about" (plain text for the About box's licence text), "appstream" (first line the
//         SPDX licence expression for <project_license>, then a <p> for <description>) or
//         "copyright" (Debian copyright-format paragraphs)
// Returns an empty string for any other name.
QString dataAttribution(QStringView name);

}  // namespace places
