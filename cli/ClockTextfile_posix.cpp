// SPDX-FileCopyrightText: 2026 KT5200 tool suite authors
// SPDX-License-Identifier: GPL-3.0-or-later
#include "cli/ClockTextfile.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

namespace kt5200 {

bool replaceTextFile(const std::string& file, const std::string& text, std::string& error) {
  const std::string temporary = file + ".tmp";  // node_exporter reads only *.prom
  const int fd = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  bool ok = fd >= 0;
  std::size_t done = 0;
  while (ok && done < text.size()) {
    const ssize_t n = ::write(fd, text.data() + done, text.size() - done);
    if (n < 0 && errno == EINTR) continue;
    ok = n > 0;
    if (ok) done += static_cast<std::size_t>(n);
  }
  ok = ok && ::fsync(fd) == 0;
  const int saved = errno;
  if (fd >= 0) ::close(fd);
  ok = ok && std::rename(temporary.c_str(), file.c_str()) == 0;
  if (!ok) {
    error = "cannot write " + file + ": " + std::strerror(fd < 0 ? saved : errno);
    ::unlink(temporary.c_str());
  }
  return ok;
}

}  // namespace kt5200
