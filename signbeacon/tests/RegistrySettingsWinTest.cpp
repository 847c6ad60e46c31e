// SPDX-FileCopyrightText: 2026 KT5200 tool suite authors
// SPDX-License-Identifier: GPL-3.0-or-later

// The stored settings in the Windows registry (run under Wine, in the test
// prefix's registry): each value as the registry holds it, whatever its type,
// read through the program's own store.
#include <windows.h>

#include <QtTest>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "platform/testing/RecordingDialogs.h"
#include "signbeacon/TableSettings.h"

using namespace signbeacon;

namespace {

constexpr wchar_t kKey[] = L"SOFTWARE\\Orvane\\ServerTable";

void removeKey() { RegDeleteTreeW(HKEY_CURRENT_USER, L"SOFTWARE\\Orvane"); }

// Stores the value with exactly these bytes and this type.
bool store(const wchar_t* name, DWORD type, const std::vector<BYTE>& bytes) {
  HKEY key = nullptr;
  if (RegCreateKeyExW(HKEY_CURRENT_USER, kKey, 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key, nullptr) != ERROR_SUCCESS)
    return false;
  const LONG rc = RegSetValueExW(key, name, 0, type, bytes.data(), static_cast<DWORD>(bytes.size()));
  RegCloseKey(key);
  return rc == ERROR_SUCCESS;
}

// A text's UTF-16 bytes, with its terminating NUL unless told otherwise.
std::vector<BYTE> utf16(const QString& text, bool terminated = true) {
  std::wstring w = text.toStdWString();
  if (terminated) w.push_back(L'\0');
  std::vector<BYTE> bytes(w.size() * sizeof(wchar_t));
  std::memcpy(bytes.data(), w.data(), bytes.size());
  return bytes;
}

template <typename T>
std::vector<BYTE> number(T value) {
  std::vector<BYTE> bytes(sizeof value);
  std::memcpy(bytes.data(), &value, sizeof value);
  return bytes;
}

}  // namespace

class RegistrySettingsTest : public QObject {
  Q_OBJECT
 private slots:
  void init() { removeKey(); }
  void cleanup() { removeKey(); }

  void valueIsReadAsTheRegistryHoldsIt_data() {
    QTest::addColumn<QString>("name");  // the value's name as stored
    QTest::addColumn<int>("type");
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<int>("port");
    auto bytes = [](const std::vector<BYTE>& b) {
      return QByteArray(reinterpret_cast<const char*>(b.data()), int(b.size()));
    };
    // Texts that begin with "@" are no numbers: no digit first gives 0.
    QTest::newRow("\"@ByteArray(8081)\"") << "UDPPort" << int(REG_SZ) << bytes(utf16("@ByteArray(8081)")) << 0;
    QTest::newRow("\"@Invalid()\"") << "UDPPort" << int(REG_SZ) << bytes(utf16("@Invalid()")) << 0;
    QTest::newRow("\"@@8081\"") << "UDPPort" << int(REG_SZ) << bytes(utf16("@@8081")) << 0;
    QTest::newRow("plain digits") << "UDPPort" << int(REG_SZ) << bytes(utf16("8081")) << 8081;
    QTest::newRow("leading digits") << "UDPPort" << int(REG_SZ) << bytes(utf16("12ab")) << 12;
    QTest::newRow("above 16 bits") << "UDPPort" << int(REG_SZ) << bytes(utf16("70000")) << 4464;
    QTest::newRow("empty text: the default") << "UDPPort" << int(REG_SZ) << bytes(utf16("")) << 30000;
    QTest::newRow("no terminating NUL") << "UDPPort" << int(REG_SZ) << bytes(utf16("2008", false)) << 2008;
    QTest::newRow("a NUL inside: the text before it") << "UDPPort" << int(REG_SZ)
                                                      << bytes(utf16(QString::fromWCharArray(L"80\0"
                                                                                             L"81",
                                                                                             5)))
                                                      << 80;
    QTest::newRow("name in another case") << "udpport" << int(REG_SZ) << bytes(utf16("4321")) << 4321;
    QTest::newRow("REG_EXPAND_SZ: the text, not expanded")
        << "UDPPort" << int(REG_EXPAND_SZ) << bytes(utf16("%PORT%9")) << 0;
    QTest::newRow("REG_EXPAND_SZ digits") << "UDPPort" << int(REG_EXPAND_SZ) << bytes(utf16("9000")) << 9000;
    QTest::newRow("REG_DWORD: its number") << "UDPPort" << int(REG_DWORD) << bytes(number<quint32>(8081)) << 8081;
    QTest::newRow("REG_QWORD: its low 16 bits") << "UDPPort" << int(REG_QWORD) << bytes(number<quint64>(70000)) << 4464;
    QTest::newRow("REG_BINARY: as missing") << "UDPPort" << int(REG_BINARY) << bytes(utf16("8081")) << 30000;
    QTest::newRow("REG_MULTI_SZ: as missing")
        << "UDPPort" << int(REG_MULTI_SZ) << QByteArray("8\0\0\0\0\0", 6) << 30000;
    QTest::newRow("REG_NONE: as missing") << "UDPPort" << int(REG_NONE) << QByteArray("x", 1) << 30000;
  }
  void valueIsReadAsTheRegistryHoldsIt() {
    QFETCH(QString, name);
    QFETCH(int, type);
    QFETCH(QByteArray, bytes);
    QFETCH(int, port);
    const std::wstring wname = name.toStdWString();
    QVERIFY(store(wname.c_str(), DWORD(type), std::vector<BYTE>(bytes.begin(), bytes.end())));
    QVERIFY(store(L"LifeCycle", REG_SZ, utf16("@ByteArray(7)")));
    const TableSettings s = LoadTableSettings(nativeSettingsFactory());
    QCOMPARE(int(s.udpPort), port);
    QCOMPARE(int(s.lifeMinutes), 0);
  }

  void savedValuesReplaceWhatWasStoredWithStringsOfDigits() {
    QVERIFY(store(L"UDPPort", REG_SZ, utf16("@ByteArray(8081)")));
    QVERIFY(store(L"lifecycle", REG_BINARY, utf16("9")));
    platform::testing::RecordingDialogs dialogs;
    QVERIFY(SaveTableSettings(nativeSettingsFactory(), dialogs, 8080, 20));
    QVERIFY(dialogs.boxes.isEmpty());
    HKEY key = nullptr;
    QCOMPARE(RegOpenKeyExW(HKEY_CURRENT_USER, kKey, 0, KEY_QUERY_VALUE, &key), LONG(ERROR_SUCCESS));
    for (const auto& [name, text] : {std::pair<const wchar_t*, QString>{L"UDPPort", "8080"}, {L"LifeCycle", "20"}}) {
      wchar_t data[64] = {};
      DWORD type = 0, size = sizeof data;
      QCOMPARE(RegQueryValueExW(key, name, nullptr, &type, reinterpret_cast<BYTE*>(data), &size), LONG(ERROR_SUCCESS));
      QCOMPARE(int(type), int(REG_SZ));
      QCOMPARE(QString::fromWCharArray(data), text);
    }
    RegCloseKey(key);
    const TableSettings back = LoadTableSettings(nativeSettingsFactory());
    QCOMPARE(int(back.udpPort), 8080);
    QCOMPARE(int(back.lifeMinutes), 20);
  }
};

QTEST_GUILESS_MAIN(RegistrySettingsTest)
#include "RegistrySettingsWinTest.moc"
