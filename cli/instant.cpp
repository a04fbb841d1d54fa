#include "cli/instant.h"

#include <QDateTime>
#include <QString>
#include <QTimeZone>
#include <charconv>

namespace cli {
namespace {

// A whole string of decimal digits with an optional leading minus, as a 64-bit value.
std::optional<std::int64_t> parseInteger(std::string_view s) {
  std::int64_t v = 0;
  const char* end = s.data() + s.size();
  const auto [ptr, ec] = std::from_chars(s.data(), end, v);
  if (s.empty() || ptr != end) return std::nullopt;
  // A number past 64 bits is still a number: it is out of range, not malformed.
  if (ec == std::errc::result_out_of_range) return s.front() == '-' ? INT64_MIN : INT64_MAX;
  if (ec != std::errc()) return std::nullopt;
  return v;
}

QDateTime isoDate(const QString& text) {
  return QDateTime::fromString(text, Qt::ISODate);
}

// text with the seconds of its "Thh:mm:60" changed to 59, or an empty string when its seconds
// are not 60.
QString withoutLeapSecond(const QString& text) {
  const qsizetype t = text.indexOf(u'T');
  if (t < 0 || text.size() < t + 9 || text[t + 3] != u':' || text[t + 6] != u':') return {};
  if (QStringView(text).mid(t + 7, 2) != u"60") return {};
  QString s = text;
  s.replace(t + 7, 2, QStringLiteral("59"));
  return s;
}

// True when text names a local time (no Z, no offset) with good fields that the local zone's
// clocks never show: a change of their offset from UTC skips it (daylight saving, or a zone
// change such as Samoa's skipped 2011-12-30). Qt may call such a time invalid or
// move it by the gap; either way its fields do not come back from the instant it gives.
bool skippedLocalTime(const QString& text) {
  const QDateTime fields = isoDate(text + u'Z');  // the same fields, read as UTC
  if (!fields.isValid()) return false;            // a zone was given, or the fields are bad
  const QDateTime local(fields.date(), fields.time());
  if (!local.isValid()) return true;
  const QDateTime back = QDateTime::fromMSecsSinceEpoch(local.toMSecsSinceEpoch());
  return back.date() != fields.date() || back.time() != fields.time();
}

}  // namespace

std::optional<std::int64_t> parseTime(std::string_view text, std::int64_t nowSeconds, std::string* error) {
  const std::string quoted = "'" + std::string(text) + "'";
  std::optional<std::int64_t> t;
  if (text == "now") {
    t = nowSeconds;
  } else if (!text.empty() && text.front() == '@') {
    t = parseInteger(text.substr(1));
  } else {
    const QString iso = QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
    if (const QString leapless = withoutLeapSecond(iso); !leapless.isEmpty() && isoDate(leapless).isValid()) {
      *error = "invalid time " + quoted + ": leap seconds cannot be shown; use '" + leapless.toStdString() +
               "', the second before";
      return std::nullopt;
    }
    const QDateTime dt = isoDate(iso);
    // A date alone is the local day's first moment: a good date without one is a day the
    // clocks skip whole.
    const bool skippedDay =
        !dt.isValid() && iso.size() == 10 && QDate::fromString(iso, Qt::ISODate).isValid();
    if (skippedDay || skippedLocalTime(iso)) {
      *error = "invalid time " + quoted + ": it does not exist in " +
               QTimeZone::systemTimeZoneId().toStdString() +
               ", whose clocks skip it when their offset from UTC changes";
      return std::nullopt;
    }
    if (dt.isValid()) t = dt.toSecsSinceEpoch();
  }
  if (!t) {
    *error = "invalid time " + quoted + ": expected ISO 8601 (2026-06-21T12:00:00Z), now, or @SECONDS";
    return std::nullopt;
  }
  if (*t < kEarliest || *t > kLatest) {
    *error = "time " + quoted + " out of range: 1970-01-01T00:00:00Z to 9999-12-31T23:59:59Z";
    return std::nullopt;
  }
  return t;
}

}  // namespace cli
