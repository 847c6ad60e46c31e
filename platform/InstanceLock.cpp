#include "InstanceLock.h"

#include <QDir>
#include <QLockFile>
#include <QStandardPaths>

#ifdef _WIN32
#include <QtGlobal>
#else
#include <unistd.h>
#endif

namespace platform {

namespace {

QString userId() {
#ifdef _WIN32
  // Per-user by name; the runtime folder is per-user there already.
  return qEnvironmentVariable("USERNAME", QStringLiteral("user"));
#else
  return QString::number(static_cast<qulonglong>(::getuid()));
#endif
}

}  // namespace

QString instanceLockFileName(const QString& name) {
  return name + QLatin1Char('-') + userId() + QStringLiteral(".lock");
}

InstanceLock::InstanceLock(const QString& name, const QString& folder) {
#ifdef _WIN32
  // Qt's runtime folder on Windows is the user's home folder; the per-user
  // temporary folder keeps the marker out of sight.
  QString dir = folder.isEmpty() ? QDir::tempPath() : folder;
#else
  QString dir = folder.isEmpty() ? QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation) : folder;
#endif
  if (dir.isEmpty()) dir = QDir::tempPath();
  path_ = QDir(dir).filePath(instanceLockFileName(name));
}

InstanceLock::~InstanceLock() { release(); }

InstanceLock::Outcome InstanceLock::acquire() {
  if (isHeld()) return Outcome::Acquired;
  auto file = std::make_unique<QLockFile>(path_);
  // A lock whose holder is gone is taken over at once; a live holder keeps it.
  file->setStaleLockTime(0);
  if (!file->tryLock(0))
    return file->error() == QLockFile::LockFailedError ? Outcome::HeldElsewhere : Outcome::Unavailable;
  file_ = std::move(file);
  return Outcome::Acquired;
}

void InstanceLock::release() {
  if (file_) file_->unlock();
  file_.reset();
}

bool InstanceLock::isHeld() const { return file_ && file_->isLocked(); }

}  // namespace platform
