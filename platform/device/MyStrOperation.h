// The device-access companion library's string helpers the module uses
// (the companion has no namespace of its own).
#pragma once

class MyStrOperation {
 public:
  // A uniformly drawn integer in [min, max] (min when max < min). Each
  // thread draws from its own generator, seeded from the system's random
  // source, so any number of threads may call it at once.
  static int Random(int min, int max);
};
