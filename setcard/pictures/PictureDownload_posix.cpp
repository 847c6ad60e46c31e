// SPDX-FileCopyrightText: 2026 KT5200 tool suite authors
// SPDX-License-Identifier: GPL-3.0-or-later
//
// The test folder on POSIX: names by their bytes, pictures opened without
// waiting and refused unless they are regular files.
#include "PictureDownload.h"

#include <dirent.h>
#include <fcntl.h>
#include <strings.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QDir>
#include <QFile>
#include <cerrno>
#include <cstring>

namespace setcard {

SystemPath systemPath(const QString& text) { return QFile::encodeName(text); }

QString defaultTestFolder() { return QDir::homePath() + QStringLiteral("/RD6400.log/新建文件夹"); }

QString loadTestPictureAt(const QByteArray& path, QImage* picture) {
  QFile file;
  // Opened without waiting, so that a FIFO or a device never holds the
  // download; what was opened is then looked at, not what the name meant a
  // moment before.
  const int fd = ::open(path.constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) return QString::fromLocal8Bit(std::strerror(errno));
  struct stat info {};
  if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
    ::close(fd);
    return QStringLiteral("Not a regular file.");
  }
  if (!file.open(fd, QIODevice::ReadOnly, QFileDevice::AutoCloseHandle)) {
    ::close(fd);
    return file.errorString();
  }
  return readTestPicture(file, picture);
}

bool testFolderReadable(const TestFolder& folder) {
  struct stat info {};
  return ::stat(folder.bytes().constData(), &info) == 0 && S_ISDIR(info.st_mode) &&
         ::access(folder.bytes().constData(), R_OK | X_OK) == 0;
}

TestPictureList listTestPictures(const TestFolder& folder) {
  TestPictureList list;
  if (!testFolderReadable(folder)) return list;
  // Read by the names' bytes: a name that is not UTF-8 is found and opened as it stands.
  DIR* dir = ::opendir(folder.bytes().constData());
  if (!dir) return list;
  list.readable = true;
  QByteArray prefix = folder.bytes();
  if (!prefix.endsWith('/')) prefix += '/';
  // Entries of every kind, in the directory's own order; "*.bmp" matches without regard to case.
  while (const dirent* entry = ::readdir(dir)) {
    const QByteArray name(entry->d_name);
    if (name == "." || name == "..") continue;
    if (name.size() < 4 || ::strcasecmp(name.constData() + name.size() - 4, ".bmp") != 0) continue;
    list.entries.push_back({nameForMessages(name), prefix + name});
  }
  ::closedir(dir);
  return list;
}

TestFolder TestFolder::fromBytes(const QByteArray& folder) {
  TestFolder f;
  f.path_ = folder;
  return f;
}

}  // namespace setcard
