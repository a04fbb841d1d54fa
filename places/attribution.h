// Attribution of the shipped place data (zone boundaries, ODbL 1.0; GeoNames cities, CC BY
// 4.0), for licence texts shown to the user and written into packages.
#pragma once

#include <QString>

namespace places {

// The text of data/places-attribution.txt, built into the program: plain text, lines under
// 100 characters, paragraphs separated by a blank line.
QString dataAttribution();

}  // namespace places
