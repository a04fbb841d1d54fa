#include "places/attribution.h"

#include <QResource>

namespace places {

QString dataAttribution() {
  const QResource resource(QStringLiteral(":/places/places-attribution.txt"));
  return QString::fromUtf8(resource.uncompressedData());
}

}  // namespace places
