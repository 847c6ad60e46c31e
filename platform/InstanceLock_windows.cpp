// SPDX-FileCopyrightText: 2026 KT5200 tool suite authors
// SPDX-License-Identifier: GPL-3.0-or-later
//
// The instance lock on Windows: the lock file in the user's temporary folder,
// and a named mutex that tells whether its holder lives.
#include "InstanceLock.h"

#include <windows.h>

#include <QCryptographicHash>
#include <QDir>
#include <QtGlobal>
#include <string>

namespace platform {

// Per-user by name; the runtime folder is per-user there already.
QString instanceLockUserId() { return qEnvironmentVariable("USERNAME", QStringLiteral("user")); }

// Qt's runtime folder on Windows is the user's home folder; the per-user
// temporary folder keeps the marker out of sight.
QString InstanceLock::defaultFolder() { return QDir::tempPath(); }

InstanceLock::Outcome InstanceLock::takeMarker() {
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
  marker_ = mutex;
  return Outcome::Acquired;
}

void InstanceLock::releaseMarker() {
  if (marker_) ::CloseHandle(static_cast<HANDLE>(marker_));
  marker_ = nullptr;
}

}  // namespace platform
