// umbrixwin-sky: facts for a place and an instant; see facts.h.
#include <cstdio>
#include <ctime>
#include <string>
#include <vector>

#include "cli/commandline.h"
#include "skyfacts/facts.h"

int main(int argc, char** argv) {
  cli::holdStandardDescriptors();
  const std::vector<std::string> args(argv + 1, argv + argc);
  std::string out, err;
  // No zone: the table's clock times are the C library's local time, as --at reads a local
  // time and as `date` and the clock's band show it. QTimeZone::systemTimeZone() can name
  // another zone: it takes TZ=UTC+05:00 as 5 h east (POSIX: west), TZ= as /etc/localtime's
  // zone (the C library: UTC), and a copied /etc/localtime as what /etc/timezone says.
  const int status =
      skyfacts::run(args, static_cast<std::int64_t>(std::time(nullptr)), QTimeZone(), &out, &err);
  if (status != 0) {
    std::fputs(err.c_str(), stderr);
    return status;
  }
  return cli::print(skyfacts::kProgram, out);
}
