// SPDX-FileCopyrightText: 2026 KT5200 tool suite authors
// SPDX-License-Identifier: GPL-3.0-or-later
//
// One record of the server table as the library writes it, and the
// text of each of its six cells in the monitor's list. Formatting is a pure
// function of the record (and of the code page the name is decoded in).
#pragma once

#include <QString>
#include <QStringDecoder>
#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "libaccess/ControllerLayout.h"

namespace signbeacon {

// The record as the library writes it; its fields are libaccess::tablerecord.
using PresenceRecord = std::array<uint8_t, libaccess::kServerTableRecordSize>;

// An allocator whose rows are not cleared when they are made: a row appended
// with emplace_back() holds unspecified bytes until it is written.
template <class T>
struct UnclearedAllocator : std::allocator<T> {
  template <class U>
  struct rebind {
    using other = UnclearedAllocator<U>;
  };
  UnclearedAllocator() = default;
  template <class U>
  UnclearedAllocator(const UnclearedAllocator<U>&) noexcept {}
  template <class U>
  void construct(U* p) noexcept {
    ::new (static_cast<void*>(p)) U;
  }
  template <class U, class... Args>
  void construct(U* p, Args&&... args) {
    ::new (static_cast<void*>(p)) U(std::forward<Args>(args)...);
  }
};

// The rows of a walk: the walk copies every byte of each row it appends, so
// the rows are not cleared first.
using PresenceRows = std::vector<PresenceRecord, UnclearedAllocator<PresenceRecord>>;

enum Column { kNameColumn, kWanColumn, kLanColumn, kMacColumn, kTypeColumn, kTimeColumn, kColumnCount };

// Column captions "Name", "WAN IP", "LAN IP", "MAC", "Type", "Time".
const char* columnCaption(int column);
// The sample text whose width, in the window's font, is the column's width.
const char* columnSampleText(int column);

// The decoder's name of a Windows ANSI code page: "windows-932" for 932; an
// unknown code page is "windows-1252".
const char* codecForCodePage(int codePage);

// The system's ANSI code page for a language id (upper-case hex, "0804"), as
// Windows derives it (platform::ansiCodePageForLanguageId), by decoder name.
const char* ansiCodePageForLanguage(const std::string& languageId);

// The code page the monitor decodes names in: the system's ANSI code page.
// Linux: derived from the locale's language id; Windows: the system's own.
// (PresenceRecord_posix.cpp, PresenceRecord_windows.cpp.)
const char* systemNameCodePage();

// Decodes controller names in one code page. Stateless between names.
// On Windows a "windows-NNN" code page is decoded by the system
// (MultiByteToWideChar), as Qt there has no decoder of its own for most of them.
class NameDecoder {
 public:
  explicit NameDecoder(const char* codePage);
  const char* codePage() const { return codePage_; }
  bool isValid() const;
  QString decode(const uint8_t* bytes, int length);

 private:
  // The system's own part. The number of a code page the system decodes
  // itself (Windows: a valid "windows-NNN"); 0 where Qt's decoder does it,
  // which is always so on POSIX.
  static unsigned systemCodePage(const char* codePage);
  // Decodes by the system in windowsCodePage_; false when the system decodes
  // nothing itself (POSIX).
  bool decodeBySystem(QByteArrayView bytes, QString& text) const;

  const char* codePage_;
  QStringDecoder decoder_;
  unsigned windowsCodePage_ = 0;  // Windows: the code page the system decodes in; 0: Qt's decoder
};

// Type name of a code: 0 "Vantrixel", 1 "QSR1900", 3 "KT5200", others empty.
QString typeName(uint8_t code);

// Four octets, first first, in plain decimal: "192.0.2.20".
QString formatIpv4(const uint8_t* octets);
// The WAN port, high byte first (libaccess::tablerecord::kWanPort).
uint16_t wanPort(const PresenceRecord& record);

// The text of one cell.
QString formatCell(const PresenceRecord& record, int column, NameDecoder& names);
std::array<QString, kColumnCount> formatRecord(const PresenceRecord& record, NameDecoder& names);

}  // namespace signbeacon
