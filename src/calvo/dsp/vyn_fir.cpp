#include "vyn_fir.h"

void vyn_fir(ConstBlock x, const float* taps, int tapCount, Block y, float* history) {
  const int n = static_cast<int>(x.size());
  const int kept = tapCount - 1;
  const auto input = [&](int i) { return i < 0 ? history[kept + i] : x[i]; };
  for (int i = 0; i < n; ++i) {
    float sum = 0.0f;
    for (int k = 0; k < tapCount; ++k) sum += taps[k] * input(i - k);
    y[i] = sum * taps[tapCount];
  }
  for (int i = 0; i < kept; ++i) history[i] = input(n - kept + i);
}
