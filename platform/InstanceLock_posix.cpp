// SPDX-FileCopyrightText: 2026 KT5200 tool suite authors
// SPDX-License-Identifier: GPL-3.0-or-later
//
// The instance lock on POSIX: the lock file alone, in the runtime folder; the
// system frees its lock when the holder dies.
#include "InstanceLock.h"

#include <unistd.h>

#include <QStandardPaths>

namespace platform {

QString instanceLockUserId() { return QString::number(static_cast<qulonglong>(::getuid())); }

QString InstanceLock::defaultFolder() { return QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation); }

InstanceLock::Outcome InstanceLock::takeMarker() { return Outcome::Acquired; }

void InstanceLock::releaseMarker() {}

}  // namespace platform
