// SPDX-FileCopyrightText: 2026 KT5200 tool suite authors
// SPDX-License-Identifier: GPL-3.0-or-later

#include "Application.h"

#include <QFileInfo>
#include <QGroupBox>
#include <QImageReader>
#include <QPixmap>
#include <QPixmapCache>
#include <QProxyStyle>
#include <QStyle>
#include <exception>
#include <stdexcept>

namespace platform {

namespace {

// Qt's Fusion style draws every group box's frame from a PNG in Qt's
// resources, read through QPixmap's file constructor. Reading a PNG by its
// file name first asks every installed image plugin whether it reads PNG,
// which loads them all (gif, ico, jpeg and their libraries) before Qt's own
// PNG reader takes the file. QPixmap looks in QPixmapCache first, under a key
// made of "qt_pixmap", the absolute path, then the modification time, the
// size and the pixmap type, each written as hexadecimal digits of its bytes
// from the lowest (low digit first). The picture is read here by Qt's own PNG
// reader alone and left under that key; the style then finds it. Were the key
// ever made otherwise, the style would read the file itself, as before.
constexpr const char* kFusionGroupBoxPicture = ":/qt-project.org/styles/commonstyle/images/fusion_groupbox.png";

template <typename T>
QString cacheKeyDigits(T value) {
  static const char16_t digits[] = u"0123456789abcdef";
  QString text;
  const auto* byte = reinterpret_cast<const unsigned char*>(&value);
  for (std::size_t i = 0; i < sizeof value; ++i) {
    text += QChar(digits[byte[i] & 0xf]);
    text += QChar(digits[byte[i] >> 4]);
  }
  return text;
}

}  // namespace

QString pixmapFileCacheKey(const QString& fileName) {
  const QFileInfo info(fileName);
  const unsigned int pixmapType = 0;  // a pixmap, not a bitmap
  return QStringLiteral("qt_pixmap") + info.absoluteFilePath() +
         cacheKeyDigits<unsigned int>(static_cast<unsigned int>(info.lastModified().toSecsSinceEpoch())) +
         cacheKeyDigits<quint64>(static_cast<quint64>(info.size())) + cacheKeyDigits<unsigned int>(pixmapType);
}

void preloadStylePictures(const QStyle* style) {
  while (const auto* proxy = qobject_cast<const QProxyStyle*>(style)) style = proxy->baseStyle();
  if (!style || style->name().compare(QLatin1String("fusion"), Qt::CaseInsensitive) != 0) return;
  const QString file = QString::fromLatin1(kFusionGroupBoxPicture);
  const QString key = pixmapFileCacheKey(file);
  QPixmap cached;
  if (QPixmapCache::find(key, &cached)) return;
  QImageReader reader(file, "png");
  reader.setAutoDetectImageFormat(false);  // Qt's own PNG reader, no plugin asked
  const QImage picture = reader.read();
  if (!picture.isNull()) QPixmapCache::insert(key, QPixmap::fromImage(picture));
}

Application::Application(int& argc, char** argv) : QApplication(argc, argv), dialogs_(new QtDialogs) {}

Application::~Application() = default;

QString errorText(std::exception_ptr error) {
  try {
    std::rethrow_exception(error);
  } catch (const std::exception& e) {
    return QString::fromUtf8(e.what());
  } catch (...) {
    return QStringLiteral("Unknown error");
  }
}

void Application::showError(const QString& message) { dialogs().exceptionBox(message); }

bool Application::notify(QObject* receiver, QEvent* event) {
  // A widget is polished once, before it is first shown: a group box gets
  // its frame's picture read unless it is there (a program without group
  // boxes reads nothing).
  if (event->type() == QEvent::Polish && qobject_cast<QGroupBox*>(receiver))
    preloadStylePictures(static_cast<QWidget*>(receiver)->style());
  try {
    return QApplication::notify(receiver, event);
  } catch (...) {
    showError(errorText(std::current_exception()));
    return false;
  }
}

int Application::runGuarded(const std::function<int()>& body) {
  try {
    return body();
  } catch (...) {
    showError(errorText(std::current_exception()));
    return 1;
  }
}

}  // namespace platform
