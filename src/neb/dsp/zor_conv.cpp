/*
 * Convolves a stream of blocks with long impulse responses by multiplying spectra. Loading cuts a
 * response into zero-padded partitions, whose spectra are either kept or worked out again at each
 * use, depending on the filter's kind. The product of an input spectrum and partition p is added p
 * slots ahead in the accumulator's ring, so output has only to invert the current slot, clear it
 * and step on. All additions for a block must therefore come before its output call. The batched
 * form sorts the same work into groups, so that one pass serves several slots.
 */
#include "zor_conv.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <iterator>

#include "zor_kernels.h"

namespace {

// A block convolved with a partition of the same length gives 2 * block - 1 samples. Twice the
// block keeps the end from wrapping round onto the start: 512 for a block of 256.
uint32_t fftSizeFor(uint32_t block) { return zor_next_pow2(2 * block); }

// From one partition or slot to the next.
size_t strideBytes(size_t partitionSize, uint8_t kind) {
  // For 256 samples this is 512, 1024 or 2048 bytes before rounding, which keeps later partitions
  // as well aligned as the first.
  const size_t bytes = kind == ZOR_FILTER_I16   ? partitionSize * sizeof(int16_t)
                       : kind == ZOR_FILTER_F32 ? partitionSize * sizeof(float)
                                                : 2 * partitionSize * sizeof(float);
  return zorRoundUp(bytes, kZorFastAlignment);
}

size_t storageBytes(uint32_t length, uint32_t block, uint8_t kind) {
  // A length of 1000 in blocks of 256 takes 4 strides. A block of 0 must not reach the division.
  return block == 0 ? 0 : zor_ceil_div(length, block) * strideBytes(fftSizeFor(block) / 2, kind);
}

template <class Element>
Element* partition(const ZorConvFilter& filter, size_t index) {
  return reinterpret_cast<Element*>(filter.partitions +
                                    index * strideBytes(filter.partitionSize, filter.kind));
}

// The packed spectrum that is `ahead` blocks from being output.
float* slot(const ZorConvAccumulator& acc, uint32_t ahead) {
  // With 4 slots and the current one at 3, the slot 2 ahead is (3 + 2) % 4 = 1. `ahead` must stay
  // below slotCount, or the sum lands in a slot that is due sooner.
  const size_t index = (acc.currentSlot + ahead) % acc.slotCount;
  return reinterpret_cast<float*>(acc.slots + index * strideBytes(acc.partitionSize, ZOR_FILTER_SPECTRUM));
}

// Partitions after the last sample that is not 0 add nothing.
template <class Sample>
uint32_t heardPartitions(const ZorConvFilter& filter, const Sample* samples) {
  const Sample* end = samples + filter.length;
  const auto last = std::find_if(std::make_reverse_iterator(end), std::make_reverse_iterator(samples),
                                 [](Sample x) { return x != 0; });
  // base() points just past the sample found. If sample 300 is the last that is not 0, `heard` is
  // 301 and two partitions of 256 cover it; if all are 0, the count is 0.
  const auto heard = static_cast<uint32_t>(last.base() - samples);
  return (heard + filter.partitionSize - 1) / filter.partitionSize;
}

template <class Sample>
void copyIntoPartitions(const ZorConvFilter& filter, const Sample* samples) {
  uint32_t left = filter.length;
  for (uint32_t p = 0; p < filter.partitionCount; ++p) {
    const uint32_t count = std::min(left, filter.partitionSize);
    Sample* padding = std::copy_n(samples, count, partition<Sample>(filter, p));
    // A spectrum's partition has room for twice as many floats, but the forward transform does not
    // read the second half, so what an earlier load left there does not matter.
    std::fill_n(padding, filter.partitionSize - count, Sample{0});
    samples += count;
    left -= count;
  }
}

// For the kinds that store samples, whose scratch is the transform's, then a spectrum, then a partition.
int32_t transformAndAccumulate(const ZorConvAccumulator& acc, const float* spectrum,
                               const ZorConvFilter& filter, const ZorFft* fft, float* scratch) {
  // This layout must match the sum in zor_conv_work_size(). The response goes to scratch because
  // the filter has to keep its samples for the next block.
  float* response = scratch + zor_fft_scratch_size(filter.fftSize) / sizeof(float);
  float* converted = response + filter.fftSize;

  for (uint32_t p = 0; p < filter.heardCount; ++p) {
    const bool is16Bit = filter.kind == ZOR_FILTER_I16;
    if (is16Bit)
      zor_vec_i16_to_f32(partition<int16_t>(filter, p), converted, filter.exponent, filter.partitionSize);
    const int32_t result =
        zor_fft_forward_packed(fft, is16Bit ? converted : partition<float>(filter, p), response, scratch);
    if (result != ZOR_OK) return result;
    zorFastestKernels().multiplyAccumulate(spectrum, response, slot(acc, p), filter.partitionSize);
  }
  return ZOR_OK;
}

// Only ready spectra of one size share a pass.
bool isGroupable(const ZorConvFilter& filter, uint32_t points) {
  return filter.kind == ZOR_FILTER_SPECTRUM && filter.partitionSize == points &&
         zor_conv_filter_ready(&filter);
}

// Slots that the same spectra add to, with the partitions that each spectrum comes through.
class MacGroup {
 public:
  MacGroup(const float* const* spectra, size_t inputs, uint32_t points)
      : m_Spectra(spectra), m_Inputs(std::min(inputs, kZorMacInputs)), m_Points(points) {}

  // Through partition p of each input's filter into one slot.
  void add(float* slotOf, const ZorConvFilter* const* through, uint32_t p) {
    m_Slots[m_Size] = slotOf;
    for (size_t n = 0; n < m_Inputs; ++n) m_Partitions[n][m_Size] = partition<float>(*through[n], p);
    if (++m_Size == kZorMacGroup) flush();
  }

  // Must be called once more after the last add(), since a group that is not full stays waiting.
  void flush() {
    if (m_Size == 0) return;
    std::array<const float*, kZorMacInputs * kZorMacGroup> h{};
    // The kernel looks for input n's partitions from h[n * count], so they are packed by the
    // actual size: with 3 slots waiting, the second input's start at h[3], not h[4].
    for (size_t n = 0; n < m_Inputs; ++n)
      std::copy_n(m_Partitions[n].begin(), m_Size, h.begin() + n * m_Size);
    zorFastestKernels().multiplyAccumulateGroup(m_Spectra, m_Inputs, h.data(), m_Slots.data(), m_Size,
                                                m_Points);
    m_Size = 0;
  }

 private:
  const float* const* m_Spectra;
  size_t m_Inputs;
  uint32_t m_Points;
  size_t m_Size = 0;
  std::array<float*, kZorMacGroup> m_Slots{};
  std::array<std::array<const float*, kZorMacGroup>, kZorMacInputs> m_Partitions{};
};

}  // namespace

size_t zor_conv_filter_size(uint32_t length, uint32_t block, uint8_t kind) {
  // The extra kZorFastAlignment bytes make room for moving the first partition up to an aligned
  // address.
  return sizeof(ZorConvFilter) + kZorFastAlignment + storageBytes(length, block, kind);
}

size_t zor_conv_acc_size(uint32_t length, uint32_t block) {
  return sizeof(ZorConvAccumulator) + kZorFastAlignment + storageBytes(length, block, ZOR_FILTER_SPECTRUM);
}

size_t zor_conv_work_size(uint32_t block, uint8_t kind) {
  const uint32_t fftSize = fftSizeFor(block);
  const size_t transform = zor_fft_scratch_size(fftSize);
  if (kind == ZOR_FILTER_SPECTRUM) return transform;
  return transform + strideBytes(fftSize / 2, ZOR_FILTER_SPECTRUM) + strideBytes(fftSize / 2, ZOR_FILTER_F32);
}

int32_t zor_conv_filter_init(ZorConvFilter* filter, uint32_t length, uint32_t block, uint8_t kind) {
  if (!filter || kind > ZOR_FILTER_SPECTRUM || length == 0 || block == 0) return ZOR_ERR_INVALID_ARG;
  if (!zorIsAligned(filter)) return ZOR_ERR_MISALIGNED;

  *filter = {.kind = kind,
             .exponent = 0,
             .length = length,
             .fftSize = fftSizeFor(block),
             .partitionCount = zor_ceil_div(length, block),
             .partitionSize = fftSizeFor(block) / 2,
             .transformedCount = 0,
             .heardCount = 0,
             .partitions = zorAlignFast<std::byte>(filter + 1)};
  // With heardCount 0 the filter adds nothing, but a ZOR_FILTER_SPECTRUM one still counts these
  // zeros as samples to be transformed.
  std::memset(filter->partitions, 0, storageBytes(length, block, kind));
  return ZOR_OK;
}

int32_t zor_conv_acc_init(ZorConvAccumulator* acc, uint32_t length, uint32_t block) {
  if (!acc || length == 0 || block == 0) return ZOR_ERR_INVALID_ARG;
  if (!zorIsAligned(acc)) return ZOR_ERR_MISALIGNED;

  *acc = {.fftSize = fftSizeFor(block),
          .slotCount = zor_ceil_div(length, block),
          .partitionSize = fftSizeFor(block) / 2,
          .currentSlot = 0,
          .slots = zorAlignFast<std::byte>(acc + 1)};
  return zor_conv_acc_clear(acc);
}

int32_t zor_conv_filter_release(ZorConvFilter* filter) {
  if (!filter) return ZOR_ERR_INVALID_ARG;
  filter->partitions = nullptr;
  return ZOR_OK;
}

int32_t zor_conv_acc_release(ZorConvAccumulator* acc) {
  if (!acc) return ZOR_ERR_INVALID_ARG;
  acc->slots = nullptr;
  return ZOR_OK;
}

int32_t zor_conv_filter_load(ZorConvFilter* filter, const void* samples, int16_t exponent, const ZorFft* fft,
                             float* scratch) {
  filter->exponent = exponent;
  filter->transformedCount = 0;
  if (filter->kind == ZOR_FILTER_I16) {
    copyIntoPartitions(*filter, static_cast<const int16_t*>(samples));
    filter->heardCount = heardPartitions(*filter, static_cast<const int16_t*>(samples));
  } else {
    copyIntoPartitions(*filter, static_cast<const float*>(samples));
    filter->heardCount = heardPartitions(*filter, static_cast<const float*>(samples));
  }
  // Kinds that store samples have nothing pending, so for them this succeeds without using `fft`
  // or `scratch`.
  return fft ? zor_conv_filter_transform_pending(filter, filter->partitionCount, fft, scratch) : ZOR_OK;
}

int32_t zor_conv_filter_transform_pending(ZorConvFilter* filter, uint32_t count, const ZorFft* fft,
                                          float* scratch) {
  // The work can be spread out: 10 pending partitions with a count of 4 take three calls. Silent
  // partitions are transformed too, since readiness is measured against partitionCount, not
  // heardCount.
  for (uint32_t left = std::min(count, zor_conv_filter_pending(filter)); left > 0; --left) {
    const uint32_t p = filter->transformedCount;
    const int32_t result =
        zor_fft_forward_packed(fft, partition<float>(*filter, p), partition<float>(*filter, p), scratch);
    if (result != ZOR_OK) return result;
    // Counted only after success, so a partition that failed stays pending and is the next to be
    // tried.
    ++filter->transformedCount;
  }
  return ZOR_OK;
}

uint32_t zor_conv_filter_pending(const ZorConvFilter* filter) {
  return filter->kind == ZOR_FILTER_SPECTRUM ? filter->partitionCount - filter->transformedCount : 0;
}

bool zor_conv_filter_ready(const ZorConvFilter* filter) { return zor_conv_filter_pending(filter) == 0; }

int32_t zor_conv_acc_clear(ZorConvAccumulator* acc) {
  for (uint32_t i = 0; i < acc->slotCount; ++i) zor_vec_zero(slot(*acc, i), acc->fftSize);
  return ZOR_OK;
}

int32_t zor_conv_acc_mac(ZorConvAccumulator* acc, const float* spectrum, const ZorConvFilter* filter,
                         const ZorFft* fft, void* scratch) {
  if (filter->kind != ZOR_FILTER_SPECTRUM) {
    return transformAndAccumulate(*acc, spectrum, *filter, fft, static_cast<float*>(scratch));
  }
  if (!zor_conv_filter_ready(filter)) return ZOR_ERR_UNSUPPORTED;
  // Partition p starts p blocks into the response, so its product belongs to the output p blocks
  // from now. With 4 heard partitions, this block reaches the slots 0 to 3 ahead.
  for (uint32_t p = 0; p < filter->heardCount; ++p) {
    zorFastestKernels().multiplyAccumulate(spectrum, partition<float>(*filter, p), slot(*acc, p),
                                           filter->partitionSize);
  }
  return ZOR_OK;
}

int32_t zor_conv_acc_mac_each(ZorConvAccumulator* const acc[], size_t count, const float* const spectra[],
                              size_t inputs, const ZorConvFilter* const filters[], const ZorFft* fft,
                              void* scratch) {
  const uint32_t points = filters[0]->partitionSize;
  const auto joins = [&](const ZorConvFilter* filter) { return isGroupable(*filter, points); };
  // Two inputs share passes only if every filter can join. Otherwise each input goes through
  // alone, and the recursion stops there because `inputs` is then 1.
  if (inputs > 1 && !std::all_of(filters, filters + inputs * count, joins)) {
    int32_t firstError = ZOR_OK;
    for (size_t i = 0; i < inputs; ++i) {
      const int32_t result =
          zor_conv_acc_mac_each(acc, count, spectra + i, 1, filters + i * count, fft, scratch);
      if (firstError == ZOR_OK) firstError = result;
    }
    return firstError;
  }

  const bool twoInputs = inputs > 1;
  // With one input, spectra + 1 is just past the array and is not read: heardSecond is 0, so
  // secondAlone stays empty.
  MacGroup both(spectra, twoInputs ? 2 : 1, points), firstAlone(spectra, 1, points),
      secondAlone(spectra + 1, 1, points);
  int32_t firstError = ZOR_OK;
  for (size_t f = 0; f < count; ++f) {
    const std::array<const ZorConvFilter*, kZorMacInputs> through{filters[f],
                                                                  twoInputs ? filters[count + f] : nullptr};
    // Taken only with one input, since two get this far only with every filter groupable. An error
    // does not stop the remaining filters.
    if (!joins(through[0])) {
      const int32_t result = zor_conv_acc_mac(acc[f], spectra[0], through[0], fft, scratch);
      if (firstError == ZOR_OK) firstError = result;
      continue;
    }
    const uint32_t heardFirst = through[0]->heardCount, heardSecond = twoInputs ? through[1]->heardCount : 0;
    // If the first filter is heard for 3 partitions and the second for 5, slots 0 to 2 go to
    // `both`, and 3 and 4 to secondAlone.
    for (uint32_t p = 0; p < std::max(heardFirst, heardSecond); ++p) {
      float* slotOf = slot(*acc[f], p);
      if (p < heardFirst && p < heardSecond) {
        both.add(slotOf, through.data(), p);
      } else if (p < heardFirst) {
        firstAlone.add(slotOf, through.data(), p);
      } else {
        secondAlone.add(slotOf, through.data() + 1, p);
      }
    }
  }
  both.flush();
  firstAlone.flush();
  secondAlone.flush();
  return firstError;
}

int32_t zor_conv_acc_output(ZorConvAccumulator* acc, float* out, float* overlap, const ZorFft* fft,
                            float* scratch) {
  float* current = slot(*acc, 0);
  const int32_t result = zor_fft_inverse_packed_overlap_add(fft, current, out, overlap, scratch);
  // After an error the slot is neither cleared nor passed, so the same block can be asked for
  // again.
  if (result != ZOR_OK) return result;
  // This slot comes round again as the one farthest ahead, so it must be zero before new products
  // are added to it.
  zor_vec_zero(current, acc->fftSize);
  acc->currentSlot = (acc->currentSlot + 1) % acc->slotCount;
  return ZOR_OK;
}
