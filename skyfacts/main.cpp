// umbrixwin-sky: facts for a place and an instant; see facts.h.
#include <QStringList>
#include <cstdio>
#include <ctime>
#include <string>

#include "skyfacts/facts.h"

int main(int argc, char** argv) {
  QStringList args;
  for (int i = 1; i < argc; ++i) args << QString::fromLocal8Bit(argv[i]);
  std::string out, err;
  const int status = skyfacts::run(args, static_cast<std::int64_t>(std::time(nullptr)),
                                   QTimeZone::systemTimeZone(), &out, &err);
  std::fputs(err.c_str(), stderr);
  if (std::fputs(out.c_str(), stdout) < 0 || std::fflush(stdout) != 0) return 1;
  return status;
}
