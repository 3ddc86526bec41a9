/*
 * Checks the generated message classes against bytes made by hand, in both directions, and then
 * the values that unset fields return. A table drives the first test: the text of a row becomes a
 * message that must serialise to the row's bytes, and those bytes are parsed into a second message
 * that must match the first.
 */
#include <google/protobuf/text_format.h>
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "zorcsPB.pb.h"

namespace {

namespace pb = google::protobuf;

struct WireCase {
  const char* message;  // within com.zor.pb
  const char* fields;   // in protobuf's text format
  // A varint holds seven bits a byte, low bits first, so brirLength 256 is 0x80, 2. A zigzag field
  // doubles a positive value first: sampleRate 48000 is sent as 96000, which is 0x80, 0xEE, 5.
  std::vector<unsigned char> bytes;
};

// The bytes are worked out by hand from the wire format: a tag is 8 * number + wire type.
const WireCase kWireCases[] = {
    {"qcm.Zorcs",
     "profile {} workspace {} model { rooms {} headphones {} }",
     {0x0A, 0, 0x12, 0, 0x1A, 4, 0x1A, 0, 0x22, 0}},
    {"model.roomModel",
     "brirLength: 256 channelMask: 6 numPairs: 2 reverbGain: -6 coeffTables {}",
     {0x20, 0x80, 2,    0x28, 6,    0x30, 2,    0x38, 0xFA, 0xFF,
      0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 1,    0x5A, 0}},
    {"model.headphoneEq",
     "name: 'a' ihpirLength: 3 extType: URI audio_route_info { route: AR_OUT_ATTACHED1 }",
     {0x12, 1, 'a', 0x20, 3, 0x28, 0, 0x4A, 2, 0x08, 7}},
    {"coef.CoefTable",
     "sampleRate: 48000 coeff_16: [1, -2] coeff_f: 1",
     {0x08, 0x80, 0xEE, 5, 0x22, 2, 2, 3, 0x2A, 8, 0, 0, 0, 0, 0, 0, 0xF0, 0x3F}},
    {"coef.Aeq",
     "coefficient_table { iirDesc { band_data { gain: -3 q: 1 } } }",
     {0x1A, 11, 0x0A, 9, 0x12, 7, 0x18, 5, 0x25, 0, 0, 0x80, 0x3F}},
    {"tech.VexaHdx", "grhd { level: 1 } input_gain: 0", {0x1A, 2, 0x58, 2, 0x80, 1, 0}},
    {"tech.Neb", "super_stereo_coef: [1, -1]", {0x42, 2, 2, 1}},
    {"talvo.Postmix",
     "vexahdx {} model {} multichRoom {} vexahdx_hpf_coef {}",
     {0x5A, 0, 0xA2, 1, 0, 0xFA, 1, 0, 0xC2, 2, 0}},
    {"talvo_v1_1.Postmix", "bypass_mode: 1 vexahdx {} model {}", {0x5A, 1, 2, 0x72, 0, 0xBA, 1, 0}},
    {"qcm.Workspace",
     "applyTo: AT_CURRENT routeConfiguration { tech { talvo_v1_1 { route_flags: 1 } } }",
     {0x08, 2, 0x12, 6, 0x1A, 4, 0x12, 2, 0x50, 1}},
    {"qcm.User", "enh2HearingTest: [1, -1] geqSwitch: true", {0x10, 2, 0x10, 1, 0x28, 1}},
    {"qcm.Profile",
     "host { certification { level: -1 } spec { presets {} } }",
     {0x62, 8, 0x2A, 2, 0x08, 1, 0x42, 2, 0x22, 0}},
    // Text that is not UTF-8.
    {"model.roomModel", R"(name: '\377\300')", {0x12, 2, 0xFF, 0xC0}},
};

TEST(Schemas, ReadAndWriteKnownBytesWithoutComplaint) {
  for (const auto& [name, fields, bytes] : kWireCases) {
    SCOPED_TRACE(std::string(name) + " { " + fields + " }");
    const auto* type =
        pb::DescriptorPool::generated_pool()->FindMessageTypeByName(std::string("com.zor.pb.") + name);
    ASSERT_NE(type, nullptr);
    // The factory keeps the prototype, while what New returns belongs to the caller.
    const pb::Message* prototype = pb::MessageFactory::generated_factory()->GetPrototype(type);
    const std::unique_ptr<pb::Message> expected(prototype->New()), parsed(prototype->New());
    ASSERT_TRUE(pb::TextFormat::ParseFromString(fields, expected.get()));
    // Built from a range because the bytes include zeros, where a C string would end.
    const std::string wire(bytes.begin(), bytes.end());

    // Protobuf complains on standard error, for instance about text that is not UTF-8. The
    // assertions that can leave the test come before this, so that no capture stays open.
    testing::internal::CaptureStderr();
    EXPECT_EQ(expected->SerializeAsString(), wire);
    EXPECT_TRUE(parsed->ParseFromString(wire));
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
    // Bytes that land in unknown fields parse without error too, so the contents are compared as
    // well.
    EXPECT_EQ(parsed->DebugString(), expected->DebugString());
  }
}

TEST(Schemas, AbsentFieldsReadTheirDefaults) {
  using namespace com::zor::pb;
  EXPECT_EQ(model::roomModel().exttype(), model::NONE);
  EXPECT_EQ(model::headphoneEq().version(), "0.0.0.0");
  EXPECT_EQ(talvo_v1_1::TalvoSettings().version(), "1.01.00");
  EXPECT_EQ(qcm::Profile().version(), "1.00.00");
  EXPECT_EQ(qcm::AudioRouteInfo().route(), qcm::AR_OUT_ATTACHED0);
  // An unset submessage reads as its default instance, so the chained call needs no check.
  EXPECT_EQ(qcm::AudioRouteInfo().route_descriptor().external_speakers(), "external");
}

}  // namespace
