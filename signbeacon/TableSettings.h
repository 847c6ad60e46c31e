// SPDX-FileCopyrightText: 2026 KT5200 tool suite authors
// SPDX-License-Identifier: GPL-3.0-or-later
//
// The monitor's two stored numbers: the server table's UDP port and its life
// cycle in minutes, kept as decimal texts "UDPPort" and "LifeCycle" under
// organisation "Orvane", application "ServerTable" of the current user
// (Windows: HKCU\SOFTWARE\Orvane\ServerTable; Linux: ~/.config/Orvane/ServerTable.conf).
#pragma once

#include <QMap>
#include <QSettings>
#include <QString>
#include <QVariant>
#include <cstdint>
#include <functional>
#include <memory>

class QFileInfo;
class QIODevice;

namespace platform {
class Dialogs;
}

namespace signbeacon {

inline constexpr char kUdpPortName[] = "UDPPort";
inline constexpr char kLifeCycleName[] = "LifeCycle";
inline constexpr char kUdpPortDefault[] = "30000";
inline constexpr char kLifeCycleDefault[] = "35";

// Makes the settings store; every QSettings of the program comes from one of
// these. Null when the store may not be used (see fileSettingsFactory).
using SettingsFactory = std::function<std::unique_ptr<QSettings>()>;

// The user's store: on Windows the registry (QSettings NativeFormat, UserScope,
// "Orvane", "ServerTable"); elsewhere the file
// $XDG_CONFIG_HOME/Orvane/ServerTable.conf as fileSettingsFactory makes it.
SettingsFactory nativeSettingsFactory();
// A store in one file (tests, other folders), in storedTextFormat(). A file
// larger than kLargestSettingsFile is set aside before it is opened. Only a
// regular file (or a link to one) is opened, or an absent one in a folder of
// this user: for anything else (a FIFO, a device, a socket, a folder, a link
// to nothing) the factory gives no store (null), stderr says so, the defaults
// apply and a save fails as a failed write does; nothing at the path is touched.
SettingsFactory fileSettingsFactory(const QString& filePath);
// Why the settings file at filePath is neither read nor written ("a FIFO",
// "a link to a device", ...); empty when it may be.
QString refusedSettingsFile(const QString& filePath);

// The settings file's format: "[General]" and "name=text" lines, each text
// kept as it stands (no lists, no trimming, no quoting), so that it goes
// through the conversion rule below like a registry string.
QSettings::Format storedTextFormat();
bool readStoredText(QIODevice& device, QMap<QString, QVariant>& values);
bool writeStoredText(QIODevice& device, const QMap<QString, QVariant>& values);

// Far larger than any settings file this program writes: such a file is not
// read. It is renamed to "<name>.too-large-<UTC time>" (nothing is lost), the
// defaults apply, and stderr says so.
inline constexpr qint64 kLargestSettingsFile = 64 * 1024;
// Sets the file aside if it is larger; the new name, else empty (also when it could not be moved).
QString setAsideOversizedSettings(const QString& filePath);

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

// Reads both values; a missing or empty one takes its default text. Value
// names are found without regard to case, as in the registry. The store is
// created (without values) when it does not exist yet. Never fails. In the
// registry a string is read as it stands (QSettings' own decoding of texts
// that begin with "@" is not used), a REG_DWORD or REG_QWORD as its number,
// and a value of any other type (REG_BINARY, REG_MULTI_SZ, ...) as missing.
TableSettings LoadTableSettings(const SettingsFactory& settings);

// Writes "UDPPort" and then "LifeCycle", each made durable before the next. A
// write that fails is shown in an error box naming the value, and the remaining
// write is skipped. True when both were written.
bool SaveTableSettings(const SettingsFactory& settings, platform::Dialogs& dialogs, uint16_t udpPort,
                       uint16_t lifeMinutes);

// The text of the error box for a value that could not be written.
QString settingsWriteErrorText(const QString& valueName);

// What the store does its own way on each system (TableSettings_posix.cpp,
// TableSettings_windows.cpp); nativeSettingsFactory is there too.
namespace systemstore {
// Whether a settings folder belongs to another user (POSIX: by owner; Windows
// does not ask).
bool folderOfAnotherUser(const QFileInfo& folder);
// "a FIFO", "a socket" or "a device" for such a file at filePath (POSIX);
// empty for anything else, and always on Windows.
QString specialFileKind(const QString& filePath);
// Reads a value from the system's own store (the registry) as it is stored;
// false when `store` is not that store (always on POSIX).
bool readNativeValue(QSettings& store, const char* name, QString& text);
// Creates the system's own store if it is not there yet (the registry key);
// false when `store` is not that store (always on POSIX).
bool createNativeStore(QSettings& store);
}  // namespace systemstore

}  // namespace signbeacon
