#include "cli/Output.h"

#include "cli/Kt5200.h"

#ifdef _WIN32
#include <io.h>
#else
#include <unistd.h>
#endif

namespace kt5200 {

bool isTerminal(std::FILE* stream) {
#ifdef _WIN32
  return _isatty(_fileno(stream)) != 0;
#else
  return isatty(fileno(stream)) != 0;
#endif
}

void printLine(const std::string& line) {
  std::fputs(line.c_str(), stdout);
  std::fputc('\n', stdout);
  std::fflush(stdout);
}

int fail(const char* command, const std::string& reason, int status) {
  std::fflush(stdout);
  if (*command)
    std::fprintf(stderr, "kt5200 %s: %s\n", command, reason.c_str());
  else
    std::fprintf(stderr, "kt5200: %s\n", reason.c_str());
  std::fflush(stderr);
  return status;
}

}  // namespace kt5200
