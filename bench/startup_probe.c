// SPDX-FileCopyrightText: 2026 KT5200 tool suite authors
// SPDX-License-Identifier: GPL-3.0-or-later
//
// Preloaded (LD_PRELOAD) into a Qt Widgets program by bench_startup: tells
// when the program's first frame has been delivered. Qt Widgets hands every
// painted frame of a window to QBackingStore::flush in Qt Gui; this library
// puts itself in front of that function, calls it, and after the first call
// writes the CLOCK_MONOTONIC time in nanoseconds (8 bytes, host order) to the
// file descriptor that KT_FIRST_FRAME_FD names, then closes it. Every later
// flush only goes through. Without KT_FIRST_FRAME_FD it does nothing else.
// With KT_FIRST_FRAME_EXIT set, the program ends right after its first frame
// (for timing whole starts with `perf stat -r N`). With KT_FIRST_FRAME_FILES
// naming a file, the probe writes to it, at the first frame, the path of every
// file the program has mapped (its libraries, plugins and fonts), one a line.
#define _GNU_SOURCE
#include <dlfcn.h>
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <time.h>
#include <unistd.h>

#define KT_FLUSH_SYMBOL "_ZN13QBackingStore5flushERK7QRegionP7QWindowRK6QPoint"

typedef void (*FlushFunction)(void* self, const void* region, void* window, const void* offset);

// void QBackingStore::flush(const QRegion&, QWindow*, const QPoint&), by its
// linker name; the version script gives it Qt's symbol version.
void kt_backing_store_flush(void* self, const void* region, void* window, const void* offset) __asm__(KT_FLUSH_SYMBOL);

// Copies the paths of /proc/self/maps, each once, to the file at path.
static void writeMappedFiles(const char* path) {
  FILE* maps = fopen("/proc/self/maps", "r");
  FILE* out = fopen(path, "w");
  if (maps && out) {
    char line[4096];
    char last[4096] = "";
    while (fgets(line, sizeof line, maps)) {
      const char* file = strchr(line, '/');
      if (file && strcmp(file, last) != 0) {
        fputs(file, out);
        snprintf(last, sizeof last, "%s", file);
      }
    }
  }
  if (maps) fclose(maps);
  if (out) fclose(out);
}

void kt_backing_store_flush(void* self, const void* region, void* window, const void* offset) {
  static FlushFunction real;
  static int reported;
  if (!real) {
    void* found = dlvsym(RTLD_NEXT, KT_FLUSH_SYMBOL, "Qt_6");
    memcpy(&real, &found, sizeof real);  // POSIX: a dlsym result may be taken as a function
  }
  if (!real) abort();  // not a Qt 6 program: nothing to time
  real(self, region, window, offset);
  if (reported) return;
  reported = 1;
  struct timespec now;
  clock_gettime(CLOCK_MONOTONIC, &now);
  const char* fdText = getenv("KT_FIRST_FRAME_FD");
  if (fdText) {
    const int fd = atoi(fdText);
    const int64_t ns = (int64_t)now.tv_sec * 1000000000 + now.tv_nsec;
    if (write(fd, &ns, sizeof ns) != (ssize_t)sizeof ns) {
      // The benchmark sees a short read and reports the start as failed.
    }
    close(fd);
  }
  const char* filesPath = getenv("KT_FIRST_FRAME_FILES");
  if (filesPath) writeMappedFiles(filesPath);
  if (getenv("KT_FIRST_FRAME_EXIT")) _exit(0);
}
