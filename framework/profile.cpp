// The user's profile: an INI file kept by QSettings, which writes through QSaveFile (a temporary
// file renamed over the old one) under a QLockFile and merges what other processes wrote since
// it last read the file.
#include <QDir>
#include <QFileInfo>
#include <QSettings>
#include <QString>
#include <cstdlib>
#include <limits>

#include "framework/framework.h"

namespace platform {

namespace {

QString qstr(std::string_view s) { return QString::fromUtf8(s.data(), qsizetype(s.size())); }

QString keyPath(std::string_view section, std::string_view key) { return qstr(section) + u'/' + qstr(key); }

// An optional sign and at least one decimal digit, nothing else, within 16 bits.
bool parseInt16(const QString& text, std::int16_t& out) {
  const qsizetype n = text.size();
  qsizetype i = 0;
  if (i < n && (text[i] == u'-' || text[i] == u'+')) ++i;
  if (i == n) return false;
  for (qsizetype j = i; j < n; ++j)
    if (text[j] < u'0' || text[j] > u'9') return false;
  bool ok = false;
  const qlonglong v = text.toLongLong(&ok, 10);  // overflows of 64 bits report !ok
  if (!ok || v < std::numeric_limits<std::int16_t>::min() || v > std::numeric_limits<std::int16_t>::max()) return false;
  out = static_cast<std::int16_t>(v);
  return true;
}

}  // namespace

std::string ProfilePath() {
  QString base = qEnvironmentVariable("XDG_CONFIG_HOME");
  if (base.isEmpty() || QDir::isRelativePath(base)) base = QDir::homePath() + QStringLiteral("/.config");
  return (base + QStringLiteral("/UmbrixWin.ini")).toStdString();
}

std::int16_t GetProfileInt(std::string_view section, std::string_view key, std::int16_t def) {
  const QSettings profile(QString::fromStdString(ProfilePath()), QSettings::IniFormat);
  const QVariant value = profile.value(keyPath(section, key));
  // A value with a comma reads back as a string list: not an integer either.
  if (!value.isValid() || value.typeId() != QMetaType::QString) return def;
  std::int16_t n = 0;
  return parseInt16(value.toString(), n) ? n : def;
}

bool WriteProfileString(std::string_view section, std::string_view key, std::string_view value) {
  const QString path = QString::fromStdString(ProfilePath());
  // QSettings does not make the directory for a new file.
  if (!QDir().mkpath(QFileInfo(path).absolutePath())) return false;
  QSettings profile(path, QSettings::IniFormat);
  if (profile.status() != QSettings::NoError) return false;  // unreadable: do not overwrite it
  profile.setValue(keyPath(section, key), qstr(value));
  profile.sync();
  return profile.status() == QSettings::NoError;
}

}  // namespace platform
