// SPDX-FileCopyrightText: 2026 KT5200 tool suite authors
// SPDX-License-Identifier: GPL-3.0-or-later

#include "signbeacon/TableSettings.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QIODevice>
#include <QSettings>
#include <QStandardPaths>
#include <cstdio>

#include "platform/Dialogs.h"

namespace signbeacon {

namespace {

constexpr char kGeneralSection[] = "General";

bool isBlank(QChar c) { return c == QLatin1Char(' ') || c == QLatin1Char('\t'); }

QStringView trimmedBlanks(QStringView text) {
  while (!text.isEmpty() && isBlank(text.front())) text = text.mid(1);
  while (!text.isEmpty() && isBlank(text.back())) text.chop(1);
  return text;
}

}  // namespace

bool readStoredText(QIODevice& device, QMap<QString, QVariant>& values) {
  // The format's own guard too, for a file that grew after it was looked at.
  const QByteArray bytes = device.read(kLargestSettingsFile + 1);
  if (bytes.size() > kLargestSettingsFile) return false;
  const QString text = QString::fromUtf8(bytes);
  QString section;
  for (QStringView line : QStringView(text).split(QLatin1Char('\n'))) {
    if (line.endsWith(QLatin1Char('\r'))) line.chop(1);
    const QStringView head = trimmedBlanks(line);
    if (head.startsWith(QLatin1Char(';')) || head.startsWith(QLatin1Char('#'))) continue;
    if (head.startsWith(QLatin1Char('['))) {
      const qsizetype end = head.indexOf(QLatin1Char(']'));
      section = (end < 0 ? head.mid(1) : head.mid(1, end - 1)).toString();
      if (section.compare(QLatin1String(kGeneralSection), Qt::CaseInsensitive) == 0) section.clear();
      continue;
    }
    const qsizetype equals = line.indexOf(QLatin1Char('='));
    if (equals < 0) continue;
    const QStringView name = trimmedBlanks(line.left(equals));
    // A name with "/" would read as one of another section: it is no value of this store.
    if (name.isEmpty() || name.contains(QLatin1Char('/'))) continue;
    // The text after "=" as it stands: a value of blanks stays blanks.
    const QString key = section.isEmpty() ? name.toString() : section + QLatin1Char('/') + name.toString();
    values.insert(key, line.mid(equals + 1).toString());
  }
  return true;
}

bool writeStoredText(QIODevice& device, const QMap<QString, QVariant>& values) {
  QByteArray out;
  QString section;
  const auto put = [&out](const QString& name, const QVariant& value) {
    QString text = value.toString();
    text.replace(QLatin1Char('\n'), QLatin1Char(' ')).replace(QLatin1Char('\r'), QLatin1Char(' '));
    out += name.toUtf8() + '=' + text.toUtf8() + '\n';
  };
  // The values of no section first, under [General].
  bool general = false;
  for (auto it = values.cbegin(); it != values.cend(); ++it) {
    if (it.key().contains(QLatin1Char('/'))) continue;
    if (!general) out += QByteArray("[") + kGeneralSection + "]\n";
    general = true;
    put(it.key(), it.value());
  }
  for (auto it = values.cbegin(); it != values.cend(); ++it) {
    const qsizetype slash = it.key().lastIndexOf(QLatin1Char('/'));
    if (slash < 0) continue;
    const QString group = it.key().left(slash);
    if (group != section) {
      out += (out.isEmpty() ? QByteArray() : QByteArray("\n")) + '[' + group.toUtf8() + "]\n";
      section = group;
    }
    put(it.key().mid(slash + 1), it.value());
  }
  return device.write(out) == out.size();
}

QSettings::Format storedTextFormat() {
  static const QSettings::Format format =
      QSettings::registerFormat(QStringLiteral("conf"), readStoredText, writeStoredText);
  return format;
}

QString setAsideOversizedSettings(const QString& filePath) {
  const QFileInfo info(filePath);
  if (!info.isFile() || info.size() <= kLargestSettingsFile) return {};
  const QString stamp = QDateTime::currentDateTimeUtc().toString(QStringLiteral("yyyyMMdd-HHmmss"));
  QString aside = filePath + QStringLiteral(".too-large-") + stamp;
  for (int n = 2; QFileInfo::exists(aside); ++n)
    aside = filePath + QStringLiteral(".too-large-%1-%2").arg(stamp).arg(n);
  const bool moved = QFile::rename(filePath, aside);
  const QString message =
      moved ? QStringLiteral(
                  "SignBeacon: the settings file \"%1\" is %2 bytes, far larger than this program writes "
                  "(at most %3 bytes are read); it is set aside as \"%4\" and the default settings apply.\n")
                  .arg(filePath)
                  .arg(info.size())
                  .arg(kLargestSettingsFile)
                  .arg(aside)
            : QStringLiteral(
                  "SignBeacon: the settings file \"%1\" is %2 bytes, far larger than this program writes "
                  "(at most %3 bytes are read), and it cannot be set aside; it is not read, not written, "
                  "and the default settings apply.\n")
                  .arg(filePath)
                  .arg(info.size())
                  .arg(kLargestSettingsFile);
  std::fputs(message.toLocal8Bit().constData(), stderr);
  std::fflush(stderr);
  return moved ? aside : QString();
}

QString refusedSettingsFile(const QString& filePath) {
  const QFileInfo info(filePath);
  if (info.isSymLink() && !info.exists()) return QStringLiteral("a link to nothing");
  if (!info.exists()) {
    // Absent: it is made in its folder, which must be a folder of this user
    // (or not there yet, and then made too).
    const QFileInfo folder(info.absolutePath());
    if (!folder.exists()) return {};
    if (!folder.isDir()) return QStringLiteral("in a place that is not a folder");
    if (systemstore::folderOfAnotherUser(folder)) return QStringLiteral("in a folder of another user");
    return {};
  }
  if (info.isFile()) return {};  // a regular file, or a link to one
  const QString through = info.isSymLink() ? QStringLiteral("a link to ") : QString();
  if (info.isDir()) return through + QStringLiteral("a folder");
  if (const QString kind = systemstore::specialFileKind(filePath); !kind.isEmpty()) return through + kind;
  return through + QStringLiteral("no regular file");
}

SettingsFactory fileSettingsFactory(const QString& filePath) {
  return [filePath]() -> std::unique_ptr<QSettings> {
    // Looked at before QSettings opens it: opening a FIFO for reading waits for
    // a writer, and a save renames its new file over whatever the path (or
    // the link's target) names, a device included.
    if (const QString refused = refusedSettingsFile(filePath); !refused.isEmpty()) {
      std::fputs(QStringLiteral("SignBeacon: the settings file \"%1\" is %2, not a regular file; it is "
                                "neither read nor written, and the default settings apply.\n")
                     .arg(filePath, refused)
                     .toLocal8Bit()
                     .constData(),
                 stderr);
      std::fflush(stderr);
      return nullptr;
    }
    setAsideOversizedSettings(filePath);
    return std::make_unique<QSettings>(filePath, storedTextFormat());
  };
}

uint16_t settingsTextToValue(const QString& text) {
  int i = 0;
  const int n = text.size();
  while (i < n && (text[i] == QLatin1Char(' ') || text[i] == QLatin1Char('\t'))) ++i;
  // Working modulo 2^16 all along gives exactly the low 16 bits of the whole number.
  uint32_t value = 0;
  for (; i < n; ++i) {
    const char16_t c = text[i].unicode();
    if (c < u'0' || c > u'9') break;
    value = (value * 10u + static_cast<uint32_t>(c - u'0')) & 0xFFFFu;
  }
  return static_cast<uint16_t>(value);
}

QString settingsValueToText(uint16_t value) { return QString::number(value); }

namespace {

// The name as the store holds it: exactly, else the first without regard to case.
QString storedName(QSettings& store, const char* name) {
  const QString wanted = QLatin1String(name);
  if (store.contains(wanted)) return wanted;
  for (const QString& key : store.childKeys())
    if (key.compare(wanted, Qt::CaseInsensitive) == 0) return key;
  return wanted;
}

uint16_t readValue(QSettings& store, const char* name, const char* defaultText) {
  QString text;
  if (!systemstore::readNativeValue(store, name, text)) text = store.value(storedName(store, name)).toString();
  if (text.isEmpty()) text = QLatin1String(defaultText);
  return settingsTextToValue(text);
}

// A first start leaves the store there, without values.
void createStore(QSettings& store) {
  if (systemstore::createNativeStore(store)) return;
  const QString path = store.fileName();
  if (path.isEmpty() || QFileInfo::exists(path)) return;
  QDir().mkpath(QFileInfo(path).absolutePath());
  QFile file(path);
  (void)file.open(QIODevice::WriteOnly | QIODevice::NewOnly);  // the outcome is not looked at
}

// Whether the store may be written: not over a file that is too large to read,
// which would be lost.
bool writable(QSettings& store) {
  if (store.format() == QSettings::NativeFormat) return true;
  const QFileInfo file(store.fileName());
  return !file.isFile() || file.size() <= kLargestSettingsFile;
}

}  // namespace

TableSettings LoadTableSettings(const SettingsFactory& settings) {
  const std::unique_ptr<QSettings> store = settings();
  TableSettings result;
  if (!store) {
    result.udpPort = settingsTextToValue(QLatin1String(kUdpPortDefault));
    result.lifeMinutes = settingsTextToValue(QLatin1String(kLifeCycleDefault));
    return result;
  }
  result.udpPort = readValue(*store, kUdpPortName, kUdpPortDefault);
  result.lifeMinutes = readValue(*store, kLifeCycleName, kLifeCycleDefault);
  createStore(*store);
  return result;
}

QString settingsWriteErrorText(const QString& valueName) {
  return QStringLiteral("Cannot write the setting \"%1\".").arg(valueName);
}

bool SaveTableSettings(const SettingsFactory& settings, platform::Dialogs& dialogs, uint16_t udpPort,
                       uint16_t lifeMinutes) {
  const std::unique_ptr<QSettings> store = settings();
  const std::pair<const char*, uint16_t> values[] = {{kUdpPortName, udpPort}, {kLifeCycleName, lifeMinutes}};
  for (const auto& [name, value] : values) {
    bool written = store && writable(*store);
    if (written) {
      // One value per name whatever its case, as in the registry.
      for (const QString& key : store->childKeys())
        if (key != QLatin1String(name) && key.compare(QLatin1String(name), Qt::CaseInsensitive) == 0)
          store->remove(key);
      store->setValue(QLatin1String(name), settingsValueToText(value));
      store->sync();
      written = store->status() == QSettings::NoError;
    }
    if (!written) {
      dialogs.messageBox(settingsWriteErrorText(QLatin1String(name)), QStringLiteral("Error"),
                         platform::BoxIcon::Warning);
      return false;
    }
  }
  return true;
}

}  // namespace signbeacon
