/*
 * Prints one fixed line to standard output and returns 0.
 */
#include <cstdio>

int main() {
  std::puts("UmbrixWin: the clock window comes in a later version; the engine is built and tested.");
  return 0;
}
