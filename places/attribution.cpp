/*
 * Scans the built-in attribution text once, collecting the lines under a bracketed heading equal
 * to the requested name, then trims blank lines at both ends.
 */
#include "places/attribution.h"

#include <QResource>
#include <QStringList>

namespace places {

QString dataAttribution(QStringView name) {
  const QResource resource(QStringLiteral(":/places/places-attribution.txt"));
  const QString text = QString::fromUtf8(resource.uncompressedData());
  QStringList lines;
  bool inside = false;
  for (const QStringView line : QStringView(text).split(u'\n')) {
    if (line.startsWith(u'[') && line.endsWith(u']')) {
      // Decided anew at each heading, so sections repeating a name are joined, and text before the
      // first heading is dropped.
      inside = line.sliced(1, line.size() - 2) == name;
      continue;
    }
    if (inside && !line.startsWith(u'#')) lines << line.toString();
  }
  while (!lines.isEmpty() && lines.front().trimmed().isEmpty()) lines.removeFirst();
  while (!lines.isEmpty() && lines.back().trimmed().isEmpty()) lines.removeLast();
  return lines.join(u'\n');
}

}  // namespace places
