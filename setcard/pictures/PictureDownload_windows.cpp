// SPDX-FileCopyrightText: 2026 KT5200 tool suite authors
// SPDX-License-Identifier: GPL-3.0-or-later
//
// The test folder on Windows: names by their UTF-16 text, through Qt.
#include "PictureDownload.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>

namespace setcard {

// Supplies the Windows side of the download: the folder is listed first, and each path found is
// later opened and handed to readTestPicture, which checks its size and decodes it. Listing and
// loading share nothing but the path, so an entry deleted in between fails only when it is loaded.
SystemPath systemPath(const QString& text) { return text; }

QString defaultTestFolder() { return QStringLiteral("C:\\RD6400.log\\新建文件夹"); }

QString loadTestPictureAt(const QString& path, QImage* picture) {
  QFile file(path);
  if (!QFileInfo(path).isFile()) return QStringLiteral("Not a regular file.");
  if (!file.open(QIODevice::ReadOnly)) return file.errorString();
  return readTestPicture(file, picture);
}

bool testFolderReadable(const TestFolder& folder) {
  const QFileInfo info(folder.text());
  return info.isDir() && info.isReadable() && info.isExecutable();
}

TestPictureList listTestPictures(const TestFolder& folder) {
  TestPictureList list;
  if (!testFolderReadable(folder)) return list;
  list.readable = true;
  // A subfolder named "x.bmp" matches too; loadTestPictureAt refuses it.
  QDirIterator search(folder.text(), {QStringLiteral("*.bmp")},
                      QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
  while (search.hasNext()) {
    const QString path = search.next();
    // fileName() names the entry that next() has just moved to.
    list.entries.push_back({search.fileName(), path});
  }
  return list;
}

}  // namespace setcard
