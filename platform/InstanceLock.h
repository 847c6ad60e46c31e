// SPDX-FileCopyrightText: 2026 KT5200 tool suite authors
// SPDX-License-Identifier: GPL-3.0-or-later
//
// The per-user single-instance lock: a QLockFile in the user's runtime folder,
// named after a marker text and the user's id. The system frees it when its
// holder dies, so a killed instance never blocks the next start.
#pragma once

#include <QString>
#include <memory>

class QLockFile;

namespace platform {

class InstanceLock {
 public:
  // `folder` empty: the runtime folder ($XDG_RUNTIME_DIR, else Qt's per-user
  // fallback); on Windows the user's temporary folder (%TEMP%). The file is
  // "<name>-<user id>.lock" in it. On Windows a mutex named after that file
  // tells whether a holder lives, so a lock file left by a killed holder is
  // taken over.
  explicit InstanceLock(const QString& name, const QString& folder = QString());
  ~InstanceLock();  // releases the lock if it is held
  InstanceLock(const InstanceLock&) = delete;
  InstanceLock& operator=(const InstanceLock&) = delete;

  enum class Outcome {
    Acquired,       // this object holds the lock (also when it already did)
    HeldElsewhere,  // another live holder has it
    Unavailable,    // the lock file cannot be made (folder missing, no access)
  };
  // Takes the lock without waiting.
  Outcome acquire();
  // acquire() == Acquired.
  bool tryAcquire() { return acquire() == Outcome::Acquired; }
  // Gives the lock up and removes the file; harmless when not held.
  void release();
  bool isHeld() const;
  const QString& filePath() const { return path_; }

 private:
  // The system's own part, in InstanceLock_posix.cpp or InstanceLock_windows.cpp.
  // The folder when none is given.
  static QString defaultFolder();
  // Takes the system's marker of a live holder, where the system has one (on
  // Windows a named mutex, kept in marker_): HeldElsewhere when another
  // process has it, Unavailable when it cannot be made; Acquired when it is
  // taken or there is none.
  Outcome takeMarker();
  void releaseMarker();

  QString path_;
  std::unique_ptr<QLockFile> file_;
  void* marker_ = nullptr;  // the marker while this object has it (Windows: the mutex's handle)
};

// The file name used for `name` by the current user: "<name>-<user id>.lock".
QString instanceLockFileName(const QString& name);
// The user id of that name: the user's number on POSIX, the user name on Windows.
QString instanceLockUserId();

}  // namespace platform
