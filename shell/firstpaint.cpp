// See firstpaint.h.
#include "shell/firstpaint.h"

#include <cstdio>
#include <cstdlib>
#include <ctime>

void noteFirstPaint() {
  static bool noted = false;
  if (noted) return;
  // Set before the variable is looked up, so later paints return at once even when tracing is off.
  noted = true;
  if (std::getenv("UMBRIXWIN_TRACE_FIRST_PAINT") == nullptr) return;
  timespec now{};
  clock_gettime(CLOCK_REALTIME, &now);
  // Widened before multiplying, so the nanoseconds are computed in 64 bits.
  std::fprintf(stderr, "first-paint %lld\n",
               static_cast<long long>(now.tv_sec) * 1000000000LL + static_cast<long long>(now.tv_nsec));
  std::fflush(stderr);
}
