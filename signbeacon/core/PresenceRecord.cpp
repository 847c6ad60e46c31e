// SPDX-FileCopyrightText: 2026 KT5200 tool suite authors
// SPDX-License-Identifier: GPL-3.0-or-later

#include "signbeacon/core/PresenceRecord.h"

#include "platform/core/LanguageId.h"

namespace signbeacon {

namespace field = libaccess::tablerecord;  // the record's fields

const char* columnCaption(int column) {
  static const char* const kCaptions[kColumnCount] = {"Name", "WAN IP", "LAN IP", "MAC", "Type", "Time"};
  return column >= 0 && column < kColumnCount ? kCaptions[column] : "";
}

const char* columnSampleText(int column) {
  static const char* const kSamples[kColumnCount] = {"WWWWWWWWWWWWWWWWWW", "888.888.888.888:88888",
                                                     "WW888.888.888.888",  "WW88-88-88-88-88-88",
                                                     "WWVantrixel",        "WW88:88"};
  return column >= 0 && column < kColumnCount ? kSamples[column] : "";
}

const char* codecForCodePage(int codePage) {
  switch (codePage) {
    case 874:
      return "windows-874";
    case 932:
      return "windows-932";
    case 936:
      return "windows-936";
    case 949:
      return "windows-949";
    case 950:
      return "windows-950";
    case 1250:
      return "windows-1250";
    case 1251:
      return "windows-1251";
    case 1253:
      return "windows-1253";
    case 1254:
      return "windows-1254";
    case 1255:
      return "windows-1255";
    case 1256:
      return "windows-1256";
    case 1257:
      return "windows-1257";
    case 1258:
      return "windows-1258";
    default:
      return "windows-1252";
  }
}

const char* ansiCodePageForLanguage(const std::string& languageId) {
  return codecForCodePage(platform::ansiCodePageForLanguageId(languageId));
}

NameDecoder::NameDecoder(const char* codePage)
    : codePage_(codePage),
      decoder_(codePage, QStringConverter::Flag::Stateless),
      windowsCodePage_(systemCodePage(codePage)) {}

bool NameDecoder::isValid() const { return windowsCodePage_ != 0 || decoder_.isValid(); }

QString NameDecoder::decode(const uint8_t* bytes, int length) {
  if (length == 0) return QString();
  const QByteArrayView view(reinterpret_cast<const char*>(bytes), length);
  QString text;
  if (decodeBySystem(view, text)) return text;
  if (!decoder_.isValid()) return QString::fromLatin1(view);
  text = decoder_.decode(view);
  decoder_.resetState();
  return text;
}

QString typeName(uint8_t code) {
  switch (code) {
    case 0:
      return QStringLiteral("Vantrixel");
    case 1:
      return QStringLiteral("QSR1900");
    case 3:
      return QStringLiteral("KT5200");
    default:
      return QString();
  }
}

namespace {

// Plain decimal of 0..65535 into `out`; returns the position after it.
char16_t* putDecimal(char16_t* out, unsigned value) {
  char16_t digits[5];
  int n = 0;
  do {
    digits[n++] = static_cast<char16_t>(u'0' + value % 10);
    value /= 10;
  } while (value != 0);
  while (n > 0) *out++ = digits[--n];
  return out;
}

// "%2d" with every blank then turned into "0": at least two digits, all of them.
char16_t* putTwoPlaces(char16_t* out, unsigned value) {
  if (value < 10) *out++ = u'0';
  return putDecimal(out, value);
}

char16_t* putDotted(char16_t* out, const uint8_t* octets) {
  for (int i = 0; i < 4; ++i) {
    if (i) *out++ = u'.';
    out = putDecimal(out, octets[i]);
  }
  return out;
}

QString fromBuffer(const char16_t* begin, const char16_t* end) {
  return QString(reinterpret_cast<const QChar*>(begin), static_cast<qsizetype>(end - begin));
}

}  // namespace

QString formatIpv4(const uint8_t* octets) {
  char16_t buffer[16];
  return fromBuffer(buffer, putDotted(buffer, octets));
}

uint16_t wanPort(const PresenceRecord& r) { return field::wanPort(r.data()); }

QString formatCell(const PresenceRecord& r, int column, NameDecoder& names) {
  char16_t buffer[32];
  char16_t* out = buffer;
  switch (column) {
    case kNameColumn: {
      const uint8_t* name = r.data() + field::kName;
      const void* nul = std::memchr(name, 0, field::kNameSize);
      const int length = nul ? static_cast<int>(static_cast<const uint8_t*>(nul) - name) : field::kNameSize;
      return names.decode(name, length);
    }
    case kWanColumn:
      out = putDotted(out, r.data() + field::kWanIp);
      *out++ = u':';
      out = putDecimal(out, wanPort(r));
      break;
    case kLanColumn:
      out = putDotted(out, r.data() + field::kLanIp);
      break;
    case kMacColumn: {
      static const char16_t kHex[] = u"0123456789ABCDEF";
      for (int i = 0; i < field::kMacSize; ++i) {
        if (i) *out++ = u'-';
        const uint8_t b = r[field::kMac + i];
        *out++ = kHex[b >> 4];
        *out++ = kHex[b & 0x0F];
      }
      break;
    }
    case kTypeColumn:
      return typeName(r[field::kTypeCode]);
    case kTimeColumn:
      out = putTwoPlaces(out, r[field::kHour]);
      *out++ = u':';
      out = putTwoPlaces(out, r[field::kMinute]);
      break;
    default:
      return QString();
  }
  return fromBuffer(buffer, out);
}

std::array<QString, kColumnCount> formatRecord(const PresenceRecord& record, NameDecoder& names) {
  std::array<QString, kColumnCount> cells;
  for (int c = 0; c < kColumnCount; ++c) cells[static_cast<size_t>(c)] = formatCell(record, c, names);
  return cells;
}

}  // namespace signbeacon
