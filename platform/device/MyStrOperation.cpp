/*
 * Draws random integers in a closed range.
 */
#include "device/MyStrOperation.h"

#include <random>

int MyStrOperation::Random(int min, int max) {
  // The distribution requires min <= max; equal bounds need no draw.
  if (max <= min) return min;
  thread_local std::mt19937 engine{std::random_device{}()};
  return std::uniform_int_distribution<int>(min, max)(engine);
}
