// SPDX-FileCopyrightText: 2026 KT5200 tool suite authors
// SPDX-License-Identifier: GPL-3.0-or-later

#include "InstanceLock.h"

#include <QDir>
#include <QLockFile>

namespace platform {

QString instanceLockFileName(const QString& name) {
  return name + QLatin1Char('-') + instanceLockUserId() + QStringLiteral(".lock");
}

InstanceLock::InstanceLock(const QString& name, const QString& folder) {
  QString dir = folder.isEmpty() ? defaultFolder() : folder;
  if (dir.isEmpty()) dir = QDir::tempPath();
  path_ = QDir(dir).filePath(instanceLockFileName(name));
}

InstanceLock::~InstanceLock() { release(); }

InstanceLock::Outcome InstanceLock::acquire() {
  if (isHeld()) return Outcome::Acquired;
  if (const Outcome marker = takeMarker(); marker != Outcome::Acquired) return marker;
  auto file = std::make_unique<QLockFile>(path_);
  // A lock whose holder is gone is taken over at once; a live holder keeps it.
  file->setStaleLockTime(0);
  bool locked = file->tryLock(0);
  // This process has the marker, so no holder lives: a lock file that is
  // still there was left by one that died.
  if (!locked && marker_ && file->error() == QLockFile::LockFailedError && file->removeStaleLockFile())
    locked = file->tryLock(0);
  if (!locked) {
    releaseMarker();
    return file->error() == QLockFile::LockFailedError ? Outcome::HeldElsewhere : Outcome::Unavailable;
  }
  file_ = std::move(file);
  return Outcome::Acquired;
}

void InstanceLock::release() {
  if (file_) file_->unlock();
  file_.reset();
  releaseMarker();
}

bool InstanceLock::isHeld() const { return file_ && file_->isLocked(); }

}  // namespace platform
