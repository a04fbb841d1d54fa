// Start-up timing for the benchmark script bench/startup.sh: when the environment variable
// UMBRIXWIN_TRACE_FIRST_PAINT is set (to anything), the first paint of the window writes one
// line "first-paint <ns>" to the standard error stream, <ns> being the wall clock
// (CLOCK_REALTIME) in nanoseconds since 1970. Without the variable nothing is written.
#pragma once

// Call at the end of every paint; only the first call of the process can write.
void noteFirstPaint();
