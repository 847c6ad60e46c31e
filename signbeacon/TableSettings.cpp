#include "signbeacon/TableSettings.h"

#include <QSettings>

#include "platform/Dialogs.h"

namespace signbeacon {

SettingsFactory nativeSettingsFactory() {
  return [] {
    return std::make_unique<QSettings>(QSettings::NativeFormat, QSettings::UserScope, QStringLiteral("Orvane"),
                                       QStringLiteral("ServerTable"));
  };
}

SettingsFactory fileSettingsFactory(const QString& filePath) {
  return [filePath] { return std::make_unique<QSettings>(filePath, QSettings::IniFormat); };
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

uint16_t readValue(QSettings& store, const char* name, const char* defaultText) {
  QString text = store.value(QLatin1String(name)).toString();
  if (text.isEmpty()) text = QLatin1String(defaultText);
  return settingsTextToValue(text);
}

}  // namespace

TableSettings LoadTableSettings(const SettingsFactory& settings) {
  const std::unique_ptr<QSettings> store = settings();
  TableSettings result;
  result.udpPort = readValue(*store, kUdpPortName, kUdpPortDefault);
  result.lifeMinutes = readValue(*store, kLifeCycleName, kLifeCycleDefault);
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
    store->setValue(QLatin1String(name), settingsValueToText(value));
    store->sync();
    if (store->status() != QSettings::NoError) {
      dialogs.messageBox(settingsWriteErrorText(QLatin1String(name)), QStringLiteral("Error"),
                         platform::BoxIcon::Warning);
      return false;
    }
  }
  return true;
}

}  // namespace signbeacon
