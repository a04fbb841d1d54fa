// The idle baseline of bench/idle.sh: a process that does nothing but wake every 100 ms, the
// clock's timer period, for as many seconds as its argument says (default 60).
#include <chrono>
#include <cstdlib>
#include <thread>

int main(int argc, char** argv) {
  const long seconds = argc > 1 ? std::strtol(argv[1], nullptr, 10) : 60;
  const auto period = std::chrono::milliseconds(100);
  auto next = std::chrono::steady_clock::now();
  for (long i = 0; i < seconds * 10; ++i) {
    next += period;
    std::this_thread::sleep_until(next);
  }
  return 0;
}
