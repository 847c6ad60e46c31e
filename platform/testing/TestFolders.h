// SPDX-FileCopyrightText: 2026 KT5200 tool suite authors
// SPDX-License-Identifier: GPL-3.0-or-later
//
// The test-support module (testsupport/) in the forms Qt tests take: paths as
// QString, a sandbox's variables in a QProcessEnvironment for a QProcess.
#pragma once

#include <QFile>
#include <QProcessEnvironment>
#include <QString>
#include <string>

#include "testsupport/Environment.h"
#include "testsupport/Folders.h"

namespace platform::testing {

// A path of the module (bytes as the system names files) as a QString.
inline QString qtPath(const std::string& path) { return QFile::decodeName(path.c_str()); }

// The running test program's folder.
inline QString executableFolder() { return qtPath(testsupport::executableFolder()); }

// `base` (by default this process's environment) with the sandbox's ports,
// runtime and settings folders for a child process.
inline QProcessEnvironment sandboxEnvironment(const testsupport::Sandbox& box,
                                              QProcessEnvironment base = QProcessEnvironment::systemEnvironment()) {
  base.insert(QStringLiteral("PANELCORE_PORTS"), qtPath(box.portsDir()));
  base.insert(QStringLiteral("XDG_RUNTIME_DIR"), qtPath(box.runtimeDir()));
  base.insert(QStringLiteral("XDG_CONFIG_HOME"), qtPath(box.configDir()));
  return base;
}

}  // namespace platform::testing
