// SPDX-FileCopyrightText: 2026 KT5200 tool suite authors
// SPDX-License-Identifier: GPL-3.0-or-later

#include "InstanceLock.h"

#include <QDir>
#include <QLockFile>
#include <QStandardPaths>

#ifdef _WIN32
#include <windows.h>

#include <QCryptographicHash>
#include <QtGlobal>
#include <string>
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
#ifdef _WIN32
  // Whether a holder lives is the kernel's word: a mutex named after the lock
  // file, which the system destroys with the last process that has it open.
  // (A lock file's process id says too little: ids come back soon, and Wine
  // reports an ended holder's id as still running.)
  const QByteArray digest =
      QCryptographicHash::hash(QDir::cleanPath(path_).toLower().toUtf8(), QCryptographicHash::Sha1).toHex();
  const std::wstring mutexName = L"Local\\KT5200-instance-" + QString::fromLatin1(digest).toStdWString();
  HANDLE mutex = ::CreateMutexW(nullptr, FALSE, mutexName.c_str());
  if (!mutex) return ::GetLastError() == ERROR_ACCESS_DENIED ? Outcome::HeldElsewhere : Outcome::Unavailable;
  if (::GetLastError() == ERROR_ALREADY_EXISTS) {
    ::CloseHandle(mutex);
    return Outcome::HeldElsewhere;
  }
#endif
  auto file = std::make_unique<QLockFile>(path_);
  // A lock whose holder is gone is taken over at once; a live holder keeps it.
  file->setStaleLockTime(0);
  bool locked = file->tryLock(0);
#ifdef _WIN32
  // This process has the mutex, so no holder lives: a lock file that is still
  // there was left by one that died.
  if (!locked && file->error() == QLockFile::LockFailedError && file->removeStaleLockFile()) locked = file->tryLock(0);
  if (locked)
    mutex_ = mutex;
  else
    ::CloseHandle(mutex);
#endif
  if (!locked) return file->error() == QLockFile::LockFailedError ? Outcome::HeldElsewhere : Outcome::Unavailable;
  file_ = std::move(file);
  return Outcome::Acquired;
}

void InstanceLock::release() {
  if (file_) file_->unlock();
  file_.reset();
#ifdef _WIN32
  if (mutex_) ::CloseHandle(static_cast<HANDLE>(mutex_));
  mutex_ = nullptr;
#endif
}

bool InstanceLock::isHeld() const { return file_ && file_->isLocked(); }

}  // namespace platform
