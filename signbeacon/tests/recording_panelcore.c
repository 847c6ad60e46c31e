// SPDX-FileCopyrightText: 2026 KT5200 tool suite authors
// SPDX-License-Identifier: GPL-3.0-or-later

/* A controller library for the process tests: it exports only the four
 * server-table operations and appends one line per call to the file named by
 * $SIGNBEACON_CALL_LOG ("<pid> <operation> <arguments>"), so a test sees which
 * process called what. The table it serves is empty; PX_ServerTableInitial
 * returns the number in $SIGNBEACON_INITIAL_RESULT (1 when unset). */
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <unistd.h>

#define EXPORT __attribute__((visibility("default")))

static void logCall(const char* op, int32_t a, int32_t b, int args) {
  const char* path = getenv("SIGNBEACON_CALL_LOG");
  if (!path || !*path) return;
  FILE* f = fopen(path, "a");
  if (!f) return;
  if (args == 2) {
    fprintf(f, "%ld %s %d %d\n", (long)getpid(), op, (int)a, (int)b);
  } else if (args == 1) {
    fprintf(f, "%ld %s %d\n", (long)getpid(), op, (int)a);
  } else {
    fprintf(f, "%ld %s\n", (long)getpid(), op);
  }
  fclose(f);
}

EXPORT int32_t PX_ServerTableInitial(int32_t udpPort, int32_t lifeMinutes) {
  logCall("PX_ServerTableInitial", udpPort, lifeMinutes, 2);
  const char* result = getenv("SIGNBEACON_INITIAL_RESULT");
  return result && *result ? (int32_t)atoi(result) : 1;
}

EXPORT int32_t PX_ServerTableFindFirst(uint8_t* record, int32_t reserved) {
  (void)record;
  logCall("PX_ServerTableFindFirst", reserved, 0, 1);
  return 0;
}

EXPORT int32_t PX_ServerTableFindNext(uint8_t* record, int32_t reserved) {
  (void)record;
  logCall("PX_ServerTableFindNext", reserved, 0, 1);
  return 0;
}

EXPORT int32_t PX_ServerTableClose(void) {
  logCall("PX_ServerTableClose", 0, 0, 0);
  return 0;
}
