// The leveller and the limiter find a block's peak four samples at a time. Here it is held to a plain look at
// every sample.
#include "plain_forms.h"
#include "vyn_lookahead.h"

namespace {

TEST(PeakLanes, FindTheLargestMagnitudeWhereverItLies) {
  for (size_t length = 0; length <= 13; ++length)
    for (size_t at = 0; at < std::max<size_t>(length, 1); ++at)
      for (const float peak : {2.0f, -2.0f}) {
        Signal x = Noise(length, 1.0, static_cast<uint32_t>(length + 1));
        if (length > 0) x[at] = peak;
        float plain = 0.0f;
        for (const float sample : x) plain = std::max(plain, std::abs(sample));
        EXPECT_EQ(peakOf(x), plain) << length << " samples, the peak at " << at;
      }
}

}  // namespace
