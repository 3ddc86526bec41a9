/*
 * Filters a loudspeaker channel through an input gain, a recursive cascade, an optional FIR and an
 * output gain. The state keeps the caller's coefficient pointers, so the filters must be set
 * before a block is processed. An array marked as scrambled is restored when it is installed, by
 * negating the words that a shift register picks. The picks are the same in both directions, so
 * one function both scrambles and restores.
 */
#include "vyn_aeq.h"

#include <algorithm>
#include <bit>

namespace {

constexpr unsigned kIirSeed = 0xA7;
constexpr unsigned kFirSeed = 0x5C;

uint32_t bitsOf(float word) { return std::bit_cast<uint32_t>(word); }
// Doing this twice gives the word back, and the sign flips unless the value is zero. 1.0f is
// 0x3F800000 and becomes 0xC0800000, which is -4.0f.
void negateAsInteger(float& word) { word = std::bit_cast<float>(0u - bitsOf(word)); }

// Says for one word after another whether it is negated. The variant, 0..7, must come from words that
// scrambling leaves alone, or the way back would be a different one.
class WordSelector {
 public:
  WordSelector(unsigned seed, unsigned variant) : m_Register(seed), m_Steps(kFewestSteps + variant) {}

  // Takes 4 to 11 shifts and says yes if an odd number of the first, middle and last bits are set.
  // Variant 0 shifts 4 times and looks at bits 0, 2 and 3.
  bool next() {
    unsigned negated = 0;
    for (unsigned step = 0; step < m_Steps; ++step) {
      const unsigned bit = shift();
      if (step == 0 || step == m_Steps / 2 || step == m_Steps - 1) negated ^= bit;
    }
    return negated != 0;
  }

 private:
  static constexpr unsigned kFewestSteps = 4;
  static constexpr unsigned kFeedbackTaps = 0b0001'1101;  // runs through all 255 states

  unsigned shift() {
    // From 0xA7 the taps see 0x05, two bits set, so a 0 enters at the top and the register becomes
    // 0x53. The seed must not be 0, a state that the register would never leave.
    const unsigned bit = std::popcount(m_Register & kFeedbackTaps) & 1;
    m_Register = m_Register >> 1 | bit << 7;
    return bit;
  }

  unsigned m_Register;
  unsigned m_Steps;
};

unsigned variantOf(bool first, bool second, bool third) { return 4 * first + 2 * second + third; }

void installFir(vyn_aeq_state& aeq, int order, const float* coefs) {
  // A filter of the same length carries on from the old history, while one of another length
  // starts from silence. Order 0 leaves one tap, which counts as no FIR.
  if (order + 1 != aeq.firTaps) std::fill_n(aeq.firHistory, order, 0.0f);
  aeq.firTaps = order + 1;
  aeq.firCoefs = coefs;
  if (order > 0 && std::signbit(coefs[order + 1])) vyn_aeq_descramble_fir(const_cast<float*>(coefs), order);
}

int installIir(vyn_aeq_state& aeq, int order, const float* coefs) {
  if (order < 1) return VYN_ERR_RANGE;
  if (std::signbit(coefs[sectionsOf(order) * kSectionFloats]))
    vyn_aeq_descramble_iir(const_cast<float*>(coefs), order);
  return vyn_iir_set_coefs(aeq.iir, order, coefs);
}

}  // namespace

// Words 0 and `last` help to choose the variant, so the loop leaves them out. The final gain is
// negated without asking the selector. That removes the mark, so installing a restored array again
// does not scramble it.
void vyn_aeq_descramble_iir(float* coefs, int order) {
  const int sections = sectionsOf(order);
  const int last = sections * kSectionFloats - 1;
  WordSelector selector(kIirSeed, variantOf(sections & 1, bitsOf(coefs[0]) & 1, bitsOf(coefs[last]) & 1));
  for (int k = 1; k < last; ++k)
    if (selector.next()) negateAsInteger(coefs[k]);
  negateAsInteger(coefs[last + 1]);
}

// For order 8 the loop visits taps 2 and 3 with their mirrors 6 and 5. Taps 0, 1, 4, 7 and 8 stay,
// and the variant is read only from such taps. Below order 6 only the final gain changes.
void vyn_aeq_descramble_fir(float* coefs, int order) {
  const bool endsEqual = coefs[0] == coefs[order];
  const bool shape = endsEqual ? std::signbit(coefs[order / 2]) : std::abs(coefs[0]) < std::abs(coefs[1]);
  WordSelector selector(kFirSeed, variantOf(std::signbit(coefs[1]), endsEqual, shape));
  for (int k = 2; k < order / 2; ++k) {
    if (!selector.next()) continue;
    negateAsInteger(coefs[k]);
    negateAsInteger(coefs[order - k]);  // a symmetric filter stays so
  }
  negateAsInteger(coefs[order + 1]);
}

int vyn_aeq_create(vyn_aeq_state** out, void* buffer, VYNAllocFn alloc, void* context,
                   const int32_t* config) {
  *out = nullptr;
  const int iirMaxOrder = config[0], firMaxOrder = config[1];
  if (firMaxOrder < 0) return VYN_ERR_RANGE;
  ModuleMemory memory(buffer, alloc, context);
  // Takes the same pieces that vyn_aeq_bytes adds up, so the two must change together. The
  // caller's pointer stays null until every piece exists.
  auto* aeq = memory.make<vyn_aeq_state>();
  auto* history = memory.make<float>(firMaxOrder);
  if (!aeq || !history) return VYN_ERR_NO_MEMORY;
  if (const int result = memory.createOwned(vyn_iir_create, &aeq->iir, iirMaxOrder)) return result;
  aeq->firMaxOrder = firMaxOrder;
  aeq->firHistory = history;
  *out = aeq;
  return VYN_OK;
}

int vyn_aeq_set_filters(vyn_aeq_state* aeq, const vyn_aeq_spec* spec) {
  if (spec->firOrder > aeq->firMaxOrder || spec->iirOrder > aeq->iir->maxOrder) return VYN_ERR_RANGE;
  if ((spec->firOrder > 0 && !spec->firCoefs) || (spec->iirOrder > 0 && !spec->iirCoefs))
    return VYN_ERR_INVALID;
  installFir(*aeq, spec->firOrder, spec->firCoefs);
  return installIir(*aeq, spec->iirOrder, spec->iirCoefs);
}

namespace {

// After the cascade, for an enabled equaliser.
void endInPlace(vyn_aeq_state& aeq, Block x, Block scratch) {
  if (aeq.firTaps >= 2) {
    vyn_fir(x, aeq.firCoefs, aeq.firTaps, scratch, aeq.firHistory);
    vyn_copy(scratch, x);
  }
  vyn_gain(x, aeq.header.outputGain);
}

}  // namespace

int vyn_aeq_process(vyn_aeq_state* aeq, float* x, float* y, int n) {
  const vyn_module_header& header = aeq->header;
  const Block in = blockOf(x, n), out = blockOf(y, n);
  if (header.enable) {
    vyn_gain(in, header.inputGain);
    vyn_iir_process(*aeq->iir, in);
  }
  if (header.enable && aeq->firTaps >= 2)
    vyn_fir(in, aeq->firCoefs, aeq->firTaps, out, aeq->firHistory);
  else
    vyn_copy(in, out);
  vyn_gain(out, header.enable ? header.outputGain : header.bypassGain);
  return VYN_OK;
}

int vyn_aeq_process(vyn_aeq_state* left, vyn_aeq_state* right, const vyn_channel_pair* x, float* scratch,
                    int n) {
  const StereoBlock block = blockOf(*x, n);
  const Block spare = blockOf(scratch, n);
  // The joint cascade is only for two enabled sides. Otherwise each channel is processed alone,
  // into the scratch and back.
  if (!left->header.enable || !right->header.enable) {
    const std::array<vyn_aeq_state*, 2> sides{left, right};
    for (size_t side = 0; side < sides.size(); ++side) {
      const Block channel = block.channels()[side];
      vyn_aeq_process(sides[side], channel.data(), spare.data(), n);
      vyn_copy(spare, channel);
    }
    return VYN_OK;
  }
  vyn_gain(block.left, left->header.inputGain);
  vyn_gain(block.right, right->header.inputGain);
  vyn_iir_process(*left->iir, *right->iir, block);
  endInPlace(*left, block.left, spare);
  endInPlace(*right, block.right, spare);
  return VYN_OK;
}
