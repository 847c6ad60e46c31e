// SPDX-FileCopyrightText: 2026 KT5200 tool suite authors
// SPDX-License-Identifier: GPL-3.0-or-later
//
// The settings store on POSIX: the user's file, refused in a folder of another
// user and when it is a FIFO, a socket or a device.
#include "signbeacon/TableSettings.h"

#include <sys/stat.h>
#include <unistd.h>

#include <QFile>
#include <QFileInfo>
#include <QSettings>
#include <QStandardPaths>

namespace signbeacon {

SettingsFactory nativeSettingsFactory() {
  return [] {
    // Where QSettings keeps the user's settings here; asked at every use, as
    // the configuration folder may be given by the environment.
    const QString path = QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation) +
                         QStringLiteral("/Orvane/ServerTable.conf");
    return fileSettingsFactory(path)();
  };
}

namespace systemstore {

bool folderOfAnotherUser(const QFileInfo& folder) { return folder.ownerId() != static_cast<uint>(::geteuid()); }

QString specialFileKind(const QString& filePath) {
  struct stat st {};
  if (::stat(QFile::encodeName(filePath).constData(), &st) != 0) return {};
  if (S_ISFIFO(st.st_mode)) return QStringLiteral("a FIFO");
  if (S_ISSOCK(st.st_mode)) return QStringLiteral("a socket");
  if (S_ISCHR(st.st_mode) || S_ISBLK(st.st_mode)) return QStringLiteral("a device");
  return {};
}

bool readNativeValue(QSettings&, const char*, QString&) { return false; }

bool createNativeStore(QSettings&) { return false; }

}  // namespace systemstore

}  // namespace signbeacon
