// The monitor's two stored numbers: the server table's UDP port and its life
// cycle in minutes, kept as decimal texts "UDPPort" and "LifeCycle" under
// organisation "Orvane", application "ServerTable" of the current user
// (Windows: HKCU\SOFTWARE\Orvane\ServerTable; Linux: ~/.config/Orvane/ServerTable.conf).
#pragma once

#include <QString>
#include <cstdint>
#include <functional>
#include <memory>

class QSettings;

namespace platform {
class Dialogs;
}

namespace signbeacon {

inline constexpr char kUdpPortName[] = "UDPPort";
inline constexpr char kLifeCycleName[] = "LifeCycle";
inline constexpr char kUdpPortDefault[] = "30000";
inline constexpr char kLifeCycleDefault[] = "35";

// Makes the settings store; every QSettings of the program comes from one of these.
using SettingsFactory = std::function<std::unique_ptr<QSettings>()>;

// The user's native store: QSettings(NativeFormat, UserScope, "Orvane", "ServerTable").
SettingsFactory nativeSettingsFactory();
// A store in one file, in the native store's Linux format (tests, other folders).
SettingsFactory fileSettingsFactory(const QString& filePath);

// Stored text to number: leading blanks skipped, then decimal digits up to the
// first other character; the low 16 bits of the exact value. No digit first
// (a sign included) gives 0.
uint16_t settingsTextToValue(const QString& text);
// Number to stored text: plain decimal digits.
QString settingsValueToText(uint16_t value);

struct TableSettings {
  uint16_t udpPort = 0;
  uint16_t lifeMinutes = 0;
};

// Reads both values; a missing or empty one takes its default text. Never fails.
TableSettings LoadTableSettings(const SettingsFactory& settings);

// Writes "UDPPort" and then "LifeCycle", each made durable before the next. A
// write that fails is shown in an error box naming the value, and the remaining
// write is skipped. True when both were written.
bool SaveTableSettings(const SettingsFactory& settings, platform::Dialogs& dialogs, uint16_t udpPort,
                       uint16_t lifeMinutes);

// The text of the error box for a value that could not be written.
QString settingsWriteErrorText(const QString& valueName);

}  // namespace signbeacon
