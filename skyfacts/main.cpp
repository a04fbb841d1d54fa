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
  const int status = skyfacts::run(args, static_cast<std::int64_t>(std::time(nullptr)),
                                   QTimeZone::systemTimeZone(), &out, &err);
  if (status != 0) {
    std::fputs(err.c_str(), stderr);
    return status;
  }
  return cli::print(skyfacts::kProgram, out);
}
