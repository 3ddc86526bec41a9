/*
 * Checks the parameter rules twice, first by themselves and then against a running engine. Passes
 * and ExpectSplit hand single values to zor_param_validate and sort its answers into accepted and
 * refused. Rows turns the null-terminated tables of the catalogue into vectors, which one test
 * searches for duplicates and another walks to try numbers around the limits. In that last test
 * the verdict of zor_param_validate predicts what the engine must answer and then hold.
 */
#include "zor_param.h"

#include <gtest/gtest.h>

#include <cmath>
#include <set>
#include <string>
#include <vector>

#include "virtualiser.h"

namespace {

using Kind = ZorParamKind;

// An answer other than the two expected ones fails the test and counts as refused. The value goes
// in by address, so an array or a text literal arrives as a pointer to its first element.
template <class Value>
bool Passes(const ZorParamConstraint& constraint, const Value& value) {
  const int32_t result = zor_param_validate(&value, &constraint);
  EXPECT_TRUE(result == ZOR_OK || result == ZOR_ERR_VALUE);
  return result == ZOR_OK;
}

// Callers name Value themselves, because it cannot be deduced from braced lists. It must have the
// width that the constraint's kind reads.
template <class Value>
void ExpectSplit(const ZorParamConstraint& constraint, std::vector<Value> good, std::vector<Value> bad) {
  for (const Value value : good) EXPECT_TRUE(Passes(constraint, value)) << value;
  for (const Value value : bad) EXPECT_FALSE(Passes(constraint, value)) << value;
}

// Stops at the null entry. A group entry at the head of a list is not a row, so callers must step
// over it first.
std::vector<const ZorParamRow*> Rows(const void* const* list) {
  std::vector<const ZorParamRow*> rows;
  for (; *list; ++list) rows.push_back(static_cast<const ZorParamRow*>(*list));
  return rows;
}

TEST(ParamValidate, HoldsNumbersToRangesStepsAndLists) {
  constexpr int64_t kBig = int64_t{1} << 40;
  const int64_t masks[] = {0x6, 0x7A7};
  ExpectSplit<int32_t>(kInputChannelsConstraint, {2, 20, 32}, {1, 33});
  // Steps count from zero, not from the minimum: with a step of 4, -5 is refused although it is
  // the lower limit, and -4 passes.
  ExpectSplit<int32_t>({.kind = Kind::kInt32Range, .int32Range = {-5, 9, 4, 0}}, {-4, 0, 8}, {-8, -5, 3, 12});
  ExpectSplit<int64_t>({.kind = Kind::kInt64Range, .int64Range = {0, kBig, 2}}, {0, kBig}, {-2, 3, kBig + 2});
  // 0.3f and 0.7f are no exact multiples of 0.1f, so the step check needs some tolerance, yet
  // 0.35f must still fall through.
  ExpectSplit<float>({.kind = Kind::kFloatRange, .floatRange = {-1, 1, 0.1f}}, {-1, 0.3f, 0.7f},
                     {0.35f, 1.1f, NAN});
  ExpectSplit<float>({.kind = Kind::kFloatRange, .floatRange = {-1, 1, 0}}, {0.123f}, {-1.001f});
  ExpectSplit<int32_t>(kSampleRateConstraint, {8000, 44100, 48000}, {44000, 96000});
  // kBig + 6 equals the listed 0x6 in its lower 32 bits, so a comparison cut to 32 bits would
  // accept it.
  ExpectSplit<int64_t>({.kind = Kind::kInt64List, .int64List = {2, masks, 0}}, {0x7A7}, {0x7A6, kBig + 6});
  // A negative list length must refuse the value without following the null pointer.
  ExpectSplit<int32_t>({.kind = Kind::kInt32List, .int32List = {-1, nullptr, 0}}, {}, {0});
  ExpectSplit<int32_t>({.kind = Kind::kAny, .text = {}}, {-1}, {});
  for (const uint32_t unknown : {2, 5, 9}) ExpectSplit<int32_t>({.kind = Kind{unknown}, .text = {}}, {}, {0});
}

TEST(ParamValidate, ChecksEveryNumberOfARunAndTheLengthOfAText) {
  const ZorParamConstraint three{.kind = Kind::kInt32Range, .count = 3, .int32Range = {0, 9, 1, 0}};
  // Only three numbers belong to the run, so the 10 behind them must not be looked at.
  EXPECT_TRUE(Passes(three, std::array{0, 5, 9, 10}));
  EXPECT_FALSE(Passes(three, std::array{0, 5, 10}));

  const ZorParamConstraint text{.kind = Kind::kText, .text = {4, ""}};
  EXPECT_TRUE(Passes(text, "four"));
  EXPECT_FALSE(Passes(text, "five!"));
}

TEST(ParamCatalogue, ListsEachParameterOnceUnderItsOwnOption) {
  const struct {
    const void* const* list;
    const char* group;
    size_t rows;
  } kLists[] = {{kCommonParamList, "Common", 10},
                {kNebParamList, "neb", 9},
                {kFileParamList, "NQC", 8},
                {kSizeLimitParamList, nullptr, 3}};
  // The algorithm latency row starts off the set, so a listed row that shares its id fails too.
  // Both sets span all the lists.
  std::set<uint32_t> ids{kAlgorithmLatencySamplesRow.id};
  std::set<std::string> options;
  for (const auto& c : kLists) {
    if (c.group) {
      EXPECT_STREQ(static_cast<const ZorParamGroup*>(c.list[0])->shortName, c.group);
    }
    const auto rows = Rows(c.list + (c.group ? 1 : 0));
    EXPECT_EQ(rows.size(), c.rows);
    for (const ZorParamRow* row : rows) {
      EXPECT_TRUE(ids.insert(row->id).second) << row->name;
      EXPECT_TRUE(options.insert(row->option).second) << row->name;
    }
  }
}

// The engine does not read the catalogue, so nothing else keeps the two in step.
TEST(ParamCatalogue, AgreesWithWhatTheEngineAcceptsAndStartsWith) {
  Virtualiser neb;
  for (const ZorParamRow* row : Rows(kNebParamList + 1)) {
    using Values = std::array<int32_t, 4>;
    const ZorParamConstraint& rule = *row->constraint;
    EXPECT_EQ(neb.Get<Values>(row->id)[0],
              rule.kind == Kind::kInt32List ? rule.int32List.defaultValue : rule.int32Range.defaultValue)
        << row->name;
    for (const int32_t number : {-144001, -144000, -1, 0, 1, 2, 3, 20, 21, 10000, 10001}) {
      Values value{};
      // The number goes into the last place of the run, so an engine that checked only the first
      // would be found out. The places around it stay 0.
      value[rule.count - 1] = number;
      const auto before = neb.Get<Values>(row->id);
      const bool valid = Passes(rule, value);
      // Both sides must refuse the same values but use different codes: ZOR_ERR_VALUE from the
      // validator, ZOR_ERR_INVALID_ARG from the engine. The engine is kept from one number to the
      // next, so a refusal must preserve the last accepted value.
      EXPECT_EQ(neb.TrySet(row->id, value), valid ? ZOR_OK : ZOR_ERR_INVALID_ARG)
          << row->name << ' ' << number;
      EXPECT_EQ(neb.Get<Values>(row->id), valid ? value : before) << row->name << ' ' << number;
    }
  }
}

}  // namespace
