// SPDX-FileCopyrightText: 2026 KT5200 tool suite authors
// SPDX-License-Identifier: GPL-3.0-or-later
//
// Record formatting: the six cells of a server-table record, and the code page
// its name is decoded in.
#include <QtTest>

#include "platform/core/LanguageId.h"
#include "platform/testing/StartLocale.h"
#include "signbeacon/core/PresenceRecord.h"
#include "signbeacon/core/ServerTableAccess.h"
#include "signbeacon/testing/FakeServerTable.h"
#include "testsupport/Environment.h"

using namespace signbeacon;
namespace field = libaccess::tablerecord;  // the record's fields
using signbeacon::testing::makeRecord;

Q_DECLARE_METATYPE(signbeacon::PresenceRecord)

namespace {

PresenceRecord plainRecord() {
  return makeRecord({0x02, 0x4B, 0x54, 0x00, 0x00, 0x01}, {10, 20, 0, 1}, "Sign-0001", 3, {192, 0, 2, 20}, 30000, 9, 5);
}

PresenceRecord withBytes(PresenceRecord r, int offset, std::initializer_list<uint8_t> bytes) {
  for (uint8_t b : bytes) r[static_cast<size_t>(offset++)] = b;
  return r;
}

PresenceRecord withName(PresenceRecord r, const QByteArray& bytes) {
  std::fill(r.begin() + field::kName, r.begin() + field::kName + field::kNameSize, uint8_t(0));
  std::copy(bytes.begin(), bytes.begin() + std::min<qsizetype>(bytes.size(), field::kNameSize),
            r.begin() + field::kName);
  return r;
}

// The texts the original formats give, blanks then turned into zeros.
QString referenceMac(const PresenceRecord& r) {
  return QString::asprintf("%2X-%2X-%2X-%2X-%2X-%2X", r[0], r[1], r[2], r[3], r[4], r[5])
      .replace(QLatin1Char(' '), QLatin1Char('0'));
}
QString referenceTime(const PresenceRecord& r) {
  return QString::asprintf("%2d:%2d", r[field::kHour], r[field::kMinute]).replace(QLatin1Char(' '), QLatin1Char('0'));
}

}  // namespace

class PresenceFormatTest : public QObject {
  Q_OBJECT
 private slots:
  void cellsAreFormattedAsShown_data() {
    QTest::addColumn<PresenceRecord>("record");
    QTest::addColumn<int>("column");
    QTest::addColumn<QString>("text");
    const PresenceRecord base = plainRecord();
    QTest::newRow("WAN address and port high byte first") << base << int(kWanColumn) << "192.0.2.20:30000";
    QTest::newRow("WAN port bytes 0x75 0x30 give 30000")
        << withBytes(base, field::kWanPort, {0x75, 0x30}) << int(kWanColumn) << "192.0.2.20:30000";
    QTest::newRow("WAN port bytes 0x30 0x75 give 12405")
        << withBytes(base, field::kWanPort, {0x30, 0x75}) << int(kWanColumn) << "192.0.2.20:12405";
    QTest::newRow("WAN all zero") << withBytes(base, field::kWanIp, {0, 0, 0, 0, 0, 0}) << int(kWanColumn)
                                  << "0.0.0.0:0";
    QTest::newRow("WAN all ones") << withBytes(base, field::kWanIp, {255, 255, 255, 255, 255, 255}) << int(kWanColumn)
                                  << "255.255.255.255:65535";
    QTest::newRow("LAN address") << base << int(kLanColumn) << "10.20.0.1";
    QTest::newRow("LAN without leading zeros")
        << withBytes(base, field::kLanIp, {1, 2, 3, 4}) << int(kLanColumn) << "1.2.3.4";
    QTest::newRow("MAC upper case with zero fill")
        << withBytes(base, field::kMac, {0, 26, 43, 3, 4, 255}) << int(kMacColumn) << "00-1A-2B-03-04-FF";
    QTest::newRow("MAC byte 10 shows as 0A")
        << withBytes(base, field::kMac, {10, 10, 10, 10, 10, 10}) << int(kMacColumn) << "0A-0A-0A-0A-0A-0A";
    QTest::newRow("time 9:05") << withBytes(base, field::kHour, {9, 5}) << int(kTimeColumn) << "09:05";
    QTest::newRow("time 7:05") << withBytes(base, field::kHour, {7, 5}) << int(kTimeColumn) << "07:05";
    QTest::newRow("time midnight") << withBytes(base, field::kHour, {0, 0}) << int(kTimeColumn) << "00:00";
    QTest::newRow("time 23:59") << withBytes(base, field::kHour, {23, 59}) << int(kTimeColumn) << "23:59";
    QTest::newRow("hour of 100 or more shows all digits")
        << withBytes(base, field::kHour, {100, 7}) << int(kTimeColumn) << "100:07";
    QTest::newRow("largest hour and minute")
        << withBytes(base, field::kHour, {255, 255}) << int(kTimeColumn) << "255:255";
    QTest::newRow("type 0") << withBytes(base, field::kTypeCode, {0}) << int(kTypeColumn) << "Vantrixel";
    QTest::newRow("type 1") << withBytes(base, field::kTypeCode, {1}) << int(kTypeColumn) << "QSR1900";
    QTest::newRow("type 2 is an empty cell") << withBytes(base, field::kTypeCode, {2}) << int(kTypeColumn) << "";
    QTest::newRow("type 3") << withBytes(base, field::kTypeCode, {3}) << int(kTypeColumn) << "KT5200";
    QTest::newRow("type 4 is an empty cell") << withBytes(base, field::kTypeCode, {4}) << int(kTypeColumn) << "";
    QTest::newRow("type 255 is an empty cell") << withBytes(base, field::kTypeCode, {255}) << int(kTypeColumn) << "";
    QTest::newRow("name up to the first NUL") << withName(base, QByteArray("AB\0CD", 5)) << int(kNameColumn) << "AB";
    QTest::newRow("NUL first gives an empty name") << withName(base, QByteArray("\0AB", 3)) << int(kNameColumn) << "";
    QTest::newRow("a name filling all 16 bytes")
        << withName(base, "ABCDEFGHIJKLMNOP") << int(kNameColumn) << "ABCDEFGHIJKLMNOP";
    // The name never runs into the type code that follows it.
    QTest::newRow("16-byte name stops before the type code")
        << withBytes(withName(base, "ABCDEFGHIJKLMNOP"), field::kTypeCode, {'Q'}) << int(kNameColumn)
        << "ABCDEFGHIJKLMNOP";
    QTest::newRow("Windows-1252 bytes") << withName(base, "Caf\xE9 \x80") << int(kNameColumn)
                                        << QString::fromUtf8("Café €");
  }
  void cellsAreFormattedAsShown() {
    QFETCH(PresenceRecord, record);
    QFETCH(int, column);
    QFETCH(QString, text);
    NameDecoder names("windows-1252");
    QCOMPARE(formatCell(record, column, names), text);
    QCOMPARE(formatRecord(record, names)[static_cast<size_t>(column)], text);
  }

  // The walk copies the record out of the library's buffer in pieces: every
  // byte of every record arrives, in delivery order, whichever container holds
  // the rows, and every find is handed the one buffer.
  void theWalkKeepsEveryByteOfEveryRecordInOrder() {
    signbeacon::testing::FakeServerTable table;
    for (int i = 0; i < 4; ++i) {
      PresenceRecord r;
      for (size_t j = 0; j < r.size(); ++j) r[j] = static_cast<uint8_t>(1 + i * 61 + static_cast<int>(j) * 7);
      table.records.push_back(r);
    }
    QCOMPARE(table.initial(30000, 35), 1);  // only a started table holds records
    table.calls.clear();
    uint8_t buffer[libaccess::kServerTableRecordSize] = {};
    PresenceRows rows;
    walkServerTable(table, buffer, rows);
    QCOMPARE(rows.size(), table.records.size());
    for (size_t i = 0; i < rows.size(); ++i) QVERIFY2(rows[i] == table.records[i], qPrintable(QString::number(i)));
    std::vector<PresenceRecord> plain;
    walkServerTable(table, buffer, plain);
    QVERIFY(plain == table.records);
    QCOMPARE(table.count("findFirst"), 2);
    QCOMPARE(table.count("findNext"), 2 * 4);
    for (const auto& call : table.calls) QCOMPARE(call.buffer, static_cast<const uint8_t*>(buffer));
    // An empty table appends nothing.
    table.records.clear();
    walkServerTable(table, buffer, rows);
    QCOMPARE(rows.size(), size_t(4));
  }

  void everyByteFormatsLikeTheOriginalFormats() {
    NameDecoder names("windows-1252");
    PresenceRecord r = plainRecord();
    for (int v = 0; v < 256; ++v) {
      for (int i = 0; i < 6; ++i) r[static_cast<size_t>(field::kMac + i)] = uint8_t((v + 37 * i) & 0xFF);
      r[field::kHour] = uint8_t(v);
      r[field::kMinute] = uint8_t(255 - v);
      QCOMPARE(formatCell(r, kMacColumn, names), referenceMac(r));
      QCOMPARE(formatCell(r, kTimeColumn, names), referenceTime(r));
    }
  }

  void namesAreDecodedInTheCodePageOfTheLanguage_data() {
    QTest::addColumn<QString>("languageId");
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QString>("name");
    QTest::newRow("GBK under Chinese (PRC)")
        << "0804" << QByteArray("\xC4\xE3\xBA\xC3-01") << QString::fromUtf8("你好-01");
    QTest::newRow("Big5 under Chinese (Taiwan)")
        << "0404" << QByteArray("\xA7\x41\xA6\x6E") << QString::fromUtf8("你好");
    QTest::newRow("Big5 under Chinese (Hong Kong)")
        << "0C04" << QByteArray("\xA5\x78\xA5\x5F") << QString::fromUtf8("台北");
    QTest::newRow("GBK bytes under English are Windows-1252")
        << "0409" << QByteArray("\xC4\xE3\xBA\xC3") << QString::fromUtf8("ÄãºÃ");
    QTest::newRow("GBK under Chinese (Singapore)") << "1004" << QByteArray("\xC4\xE3") << QString::fromUtf8("你");
    QTest::newRow("no language id") << "" << QByteArray("\xE9t\xE9") << QString::fromUtf8("été");
    QTest::newRow("16 GBK bytes: eight characters") << "0804"
                                                    << QByteArray(
                                                           "\xC4\xE3\xBA\xC3\xC4\xE3\xBA\xC3\xC4\xE3\xBA\xC3"
                                                           "\xC4\xE3\xBA\xC3")
                                                    << QString::fromUtf8("你好你好你好你好");
  }
  void namesAreDecodedInTheCodePageOfTheLanguage() {
    QFETCH(QString, languageId);
    QFETCH(QByteArray, bytes);
    QFETCH(QString, name);
    NameDecoder names(ansiCodePageForLanguage(languageId.toStdString()));
    QVERIFY2(names.isValid(), names.codePage());
    QCOMPARE(formatCell(withName(plainRecord(), bytes), kNameColumn, names), name);
  }

  void aBrokenDoubleByteNameDoesNotSpillIntoTheNext() {
    // A lead byte cut off by the 16-byte limit must not change the next name.
    NameDecoder names("windows-936");
    const QByteArray cut = QByteArray("ABCDEFGHIJKLMNO") + char(0xC4);
    const QString first = formatCell(withName(plainRecord(), cut), kNameColumn, names);
    QVERIFY(first.startsWith(QStringLiteral("ABCDEFGHIJKLMNO")));
    QCOMPARE(formatCell(withName(plainRecord(), QByteArray("\xE3\xBA")), kNameColumn, names),
             NameDecoder("windows-936").decode(reinterpret_cast<const uint8_t*>("\xE3\xBA"), 2));
  }

  // From the locale to the decoded name, for every ANSI code page Windows
  // derives, each with bytes that only that code page reads so.
  void namesAreDecodedInTheCodePageOfTheLocale_data() {
    QTest::addColumn<QString>("locale");
    QTest::addColumn<QString>("languageId");
    QTest::addColumn<int>("codePage");
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QString>("name");
    auto row = [](const char* title, const char* locale, const char* id, int codePage, const QByteArray& bytes,
                  const char* name) {
      QTest::newRow(title) << QString::fromLatin1(locale) << QString::fromLatin1(id) << codePage << bytes
                           << QString::fromUtf8(name);
    };
    row("Japanese", "ja_JP.UTF-8", "0411", 932, "\x82\xA0\x87\x40\x5C", "あ①\\");
    row("Chinese (PRC)", "zh_CN.UTF-8", "0804", 936, "\xC4\xE3\xBA\xC3\x80", "你好€");
    row("Chinese (Singapore)", "zh_SG.UTF-8", "1004", 936, "\xC4\xE3\xBA\xC3", "你好");
    row("Korean", "ko_KR.UTF-8", "0412", 949, "\xC7\xD1\x81\x41", "한갂");
    row("Chinese (Taiwan)", "zh_TW.UTF-8", "0404", 950, "\xA4\x40\xA3\xE1\xF9\xF9", "一€═");
    row("Chinese (Hong Kong)", "zh_HK.UTF-8", "0C04", 950, "\xA5\x78\xA5\x5F", "台北");
    row("Chinese (Macau)", "zh_MO.UTF-8", "1404", 950, "\xA4\x40", "一");
    row("Thai", "th_TH.UTF-8", "041E", 874, "\xA1\x80", "ก€");
    row("Polish", "pl_PL.UTF-8", "0415", 1250, "\x8A\xB9\xE8", "Šąč");
    row("Czech", "cs_CZ.UTF-8", "0405", 1250, "\xE8\x9E", "čž");
    row("Hungarian", "hu_HU.UTF-8", "040E", 1250, "\xF5\xFB", "őű");
    row("Croatian", "hr_HR.UTF-8", "041A", 1250, "\x8A\xE6", "Šć");
    row("Serbian (Latin)", "sr_RS@latin", "241A", 1250, "\x8A\xE6", "Šć");
    row("Russian", "ru_RU.UTF-8", "0419", 1251, "\xC0\x80\xFF", "АЂя");
    row("Ukrainian", "uk_UA.UTF-8", "0422", 1251, "\xAA\xB2", "ЄІ");
    row("Serbian (Cyrillic)", "sr_RS", "281A", 1251, "\xC0\x8A", "АЉ");
    row("Serbian (Montenegro)", "sr_ME.UTF-8", "301A", 1251, "\xC0", "А");
    row("Uzbek (Cyrillic)", "uz_UZ@cyrillic", "0843", 1251, "\xDE", "Ю");
    row("Bulgarian", "bg_BG.UTF-8", "0402", 1251, "\xC1\xFA", "Бъ");
    row("Kazakh", "kk_KZ.UTF-8", "043F", 1251, "\xC0", "А");
    row("Greek", "el_GR.UTF-8", "0408", 1253, "\xC1\xE1\xA2", "ΑαΆ");
    row("Turkish", "tr_TR.UTF-8", "041F", 1254, "\xD0\xFD", "Ğı");
    row("Azerbaijani (Latin)", "az_AZ.UTF-8", "042C", 1254, "\xD0\xFD", "Ğı");
    row("Hebrew", "he_IL.UTF-8", "040D", 1255, "\xE0\xA4", "א₪");
    row("Arabic", "ar_EG.UTF-8", "0401", 1256, "\xC7\x81", "اپ");
    row("Persian", "fa_IR.UTF-8", "0429", 1256, "\xC7\x81", "اپ");
    row("Lithuanian", "lt_LT.UTF-8", "0427", 1257, "\xC0\xFE", "Ąž");
    row("Latvian", "lv_LV.UTF-8", "0426", 1257, "\xC2\xFE", "Āž");
    row("Estonian", "et_EE.UTF-8", "0425", 1257, "\xD5\xFC", "Õü");
    row("Vietnamese", "vi_VN.UTF-8", "042A", 1258, "\xDD\xF5", "Ươ");
    row("English", "en_US.UTF-8", "0409", 1252, "\x80\xE9", "€é");
    row("German", "de_DE.UTF-8", "0407", 1252, "\x80\xFC", "€ü");
    row("POSIX", "C", "0409", 1252, "\x80", "€");
    row("unknown language", "xx_YY.UTF-8", "", 1252, "\x80", "€");
  }
  void namesAreDecodedInTheCodePageOfTheLocale() {
    QFETCH(QString, locale);
    QFETCH(QString, languageId);
    QFETCH(int, codePage);
    QFETCH(QByteArray, bytes);
    QFETCH(QString, name);
    const std::string id = platform::languageIdForLocale(locale.toStdString());
    QCOMPARE(QString::fromStdString(id), languageId);
    QCOMPARE(platform::ansiCodePageForLanguageId(id), codePage);
    QCOMPARE(QString::fromLatin1(ansiCodePageForLanguage(id)), QStringLiteral("windows-%1").arg(codePage));
    NameDecoder names(ansiCodePageForLanguage(id));
    QVERIFY2(names.isValid(), names.codePage());
    QCOMPARE(formatCell(withName(plainRecord(), bytes), kNameColumn, names), name);
  }

  void systemCodePageFollowsTheLocale() {
    for (const auto& [locale, codePage] :
         {std::pair{"ja_JP.UTF-8", "windows-932"}, std::pair{"ru_RU.UTF-8", "windows-1251"},
          std::pair{"en_US.UTF-8", "windows-1252"}}) {
      if (!platform::testing::startedInLocale(locale)) continue;
      // LC_ALL as it was again after each row, however the row ends.
      const testsupport::ScopedEnv inLocale("LC_ALL", locale);
      QCOMPARE(QString::fromLatin1(systemNameCodePage()), QString::fromLatin1(codePage));
    }
  }

  void codePageByLanguage_data() {
    QTest::addColumn<QString>("languageId");
    QTest::addColumn<QString>("codePage");
    QTest::newRow("0804") << "0804"
                          << "windows-936";
    QTest::newRow("1004") << "1004"
                          << "windows-936";
    QTest::newRow("0404") << "0404"
                          << "windows-950";
    QTest::newRow("0C04") << "0C04"
                          << "windows-950";
    QTest::newRow("1404") << "1404"
                          << "windows-950";
    QTest::newRow("0411") << "0411"
                          << "windows-932";
    QTest::newRow("0419") << "0419"
                          << "windows-1251";
    QTest::newRow("0409") << "0409"
                          << "windows-1252";
    QTest::newRow("0407") << "0407"
                          << "windows-1252";
    QTest::newRow("none") << ""
                          << "windows-1252";
    QTest::newRow("not hexadecimal") << "08G4"
                                     << "windows-1252";
  }
  void codePageByLanguage() {
    QFETCH(QString, languageId);
    QFETCH(QString, codePage);
    QCOMPARE(QString::fromLatin1(ansiCodePageForLanguage(languageId.toStdString())), codePage);
  }
};

QTEST_GUILESS_MAIN(PresenceFormatTest)
#include "PresenceFormatTest.moc"
