// SPDX-FileCopyrightText: 2026 KT5200 tool suite authors
// SPDX-License-Identifier: GPL-3.0-or-later
//
// The settings store on Windows: the current user's registry key, read value by
// value as the registry holds it.
#include "signbeacon/TableSettings.h"

#include <windows.h>

#include <QSettings>
#include <cstring>
#include <string>
#include <vector>

namespace signbeacon {

namespace {

// The value as the registry holds it. A string (REG_SZ, REG_EXPAND_SZ, not
// expanded) is its text up to its first NUL, exactly as stored: QSettings
// would decode a text that begins with "@" ("@ByteArray(8081)" as 8081,
// "@Invalid()" as nothing). A REG_DWORD or REG_QWORD is its decimal number.
// Any other type (REG_BINARY, REG_MULTI_SZ, ...) and a missing value give an
// empty text, so the default applies. Names are found without regard to case,
// as the registry finds them.
constexpr wchar_t kRegistryKey[] = L"SOFTWARE\\Orvane\\ServerTable";

QString registryText(const char* name) {
  HKEY key = nullptr;
  if (RegOpenKeyExW(HKEY_CURRENT_USER, kRegistryKey, 0, KEY_QUERY_VALUE, &key) != ERROR_SUCCESS) return {};
  const std::wstring valueName = QString::fromLatin1(name).toStdWString();
  QString text;
  DWORD type = 0, size = 0;
  LONG rc = RegQueryValueExW(key, valueName.c_str(), nullptr, &type, nullptr, &size);
  std::vector<BYTE> data;
  // The value may grow between the two calls: ask again with its new size.
  for (int attempt = 0; rc == ERROR_SUCCESS && attempt < 4; ++attempt) {
    data.assign(size + sizeof(wchar_t), 0);  // room for a NUL the value may lack
    DWORD got = size;
    rc = RegQueryValueExW(key, valueName.c_str(), nullptr, &type, data.data(), &got);
    if (rc == ERROR_MORE_DATA) {
      rc = RegQueryValueExW(key, valueName.c_str(), nullptr, &type, nullptr, &size);
      continue;
    }
    if (rc != ERROR_SUCCESS) break;
    if (type == REG_SZ || type == REG_EXPAND_SZ) {
      const auto* chars = reinterpret_cast<const wchar_t*>(data.data());
      const std::size_t count = got / sizeof(wchar_t);
      std::size_t length = 0;
      while (length < count && chars[length] != L'\0') ++length;
      text = QString::fromWCharArray(chars, static_cast<qsizetype>(length));
    } else if (type == REG_DWORD && got >= 4) {
      quint32 number = 0;
      std::memcpy(&number, data.data(), 4);
      text = QString::number(number);
    } else if (type == REG_QWORD && got >= 8) {
      quint64 number = 0;
      std::memcpy(&number, data.data(), 8);
      text = QString::number(number);
    }
    break;
  }
  RegCloseKey(key);
  return text;
}

}  // namespace

SettingsFactory nativeSettingsFactory() {
  return [] {
    return std::make_unique<QSettings>(QSettings::NativeFormat, QSettings::UserScope, QStringLiteral("Orvane"),
                                       QStringLiteral("ServerTable"));
  };
}

namespace systemstore {

bool folderOfAnotherUser(const QFileInfo&) { return false; }

QString specialFileKind(const QString&) { return {}; }

bool readNativeValue(QSettings& store, const char* name, QString& text) {
  if (store.format() != QSettings::NativeFormat) return false;
  text = registryText(name);
  return true;
}

bool createNativeStore(QSettings& store) {
  if (store.format() != QSettings::NativeFormat) return false;
  HKEY key = nullptr;
  if (RegCreateKeyExW(HKEY_CURRENT_USER, kRegistryKey, 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key, nullptr) ==
      ERROR_SUCCESS)
    RegCloseKey(key);
  return true;
}

}  // namespace systemstore

}  // namespace signbeacon
