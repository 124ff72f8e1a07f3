// Damaged video packets: noise bursts and cut stretches inside the packets of
// data-partitioned and plain streams. A packet that does not check is marked
// lost and concealed, the intact packet after it is decoded, and over a table
// of streams and damage the concealment comes as close to the undamaged
// pictures as FFmpeg's own (each decoder against its own undamaged decode).
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <iterator>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include "tests/decoder/InterTestSupport.h"

using namespace intertest;

namespace {

constexpr int kWidth = 352, kHeight = 288, kFrames = 60;
constexpr int kMbs = (kWidth / 16) * (kHeight / 16);

struct StreamKind {
  const char* name;
  const char* args;
  int width = kWidth, height = kHeight;
};

struct DamageCase {
  StreamKind kind;
  uint32_t seed;
  int bursts;  // noise bursts of 1-8 bytes
  int cuts;    // stretches of 20-200 bytes removed
};

// The squared luma error summed over one MB of two pictures of one size.
double MbSse(const Picture& a, const Picture& b, int mb) {
  const int perRow = a.width / 16;
  double sse = 0;
  for (int y = 16 * (mb / perRow); y < 16 * (mb / perRow) + 16; ++y)
    for (int x = 16 * (mb % perRow); x < 16 * (mb % perRow) + 16; ++x) {
      const double d = double(a.y[y * a.width + x]) - b.y[y * a.width + x];
      sse += d * d;
    }
  return sse;
}

// Which of the packets starts at MB first: the last when none before it does.
size_t PacketAt(const std::vector<Packet>& packets, int first) {
  size_t k = 0;
  while (k + 1 < packets.size() && packets[k].firstMb != first) ++k;
  return k;
}

// Our decode of the chunks up to and including the last, in order, as the
// pictures come out.
std::vector<Picture> DecodeThrough(const Split& clean, const std::vector<std::vector<uint8_t>>& chunks, int last, int w,
                                   int h) {
  OurDecoder dec(clean.config, 0, w, h, 0, 1);
  std::vector<Picture> got;
  for (int i = 0; i <= last; ++i) dec.Decode(chunks[i].data(), chunks[i].size(), &got);
  return got;
}

double MeanPsnr(const std::vector<Picture>& got, const std::vector<Picture>& ref, double* worst) {
  double sum = 0;
  *worst = 99;
  for (size_t i = 0; i < got.size(); ++i) {
    const double p = LumaPsnr(got[i], ref[i]);
    sum += p;
    if (p < *worst) *worst = p;
  }
  return got.empty() ? 0 : sum / double(got.size());
}

Split Encoded(const StreamKind& kind) {
  const auto stream = Encode(kind.name, PannedSource(kind.width, kind.height, kFrames), kind.args, "m4v");
  return SplitMpeg4(stream);
}

// One picture of a 50-picture pan damaged: the stream encoded with `args`,
// our decode of it whole, and the picture's packets.
struct PanVictim {
  Split clean;
  std::vector<Picture> ourClean;
  std::vector<Packet> packets;
  int w = 0, h = 0, victim = 0;

  const Picture& Clean() const { return ourClean[size_t(victim)]; }

  // Our decode of the picture with its chunk changed by `damage`.
  template <class Damage>
  void Decode(Damage damage, Picture* got) const {
    auto chunks = clean.chunks;
    damage(chunks[size_t(victim)]);
    const std::vector<Picture> decoded = DecodeThrough(clean, chunks, victim, w, h);
    ASSERT_EQ(decoded.size(), size_t(victim + 1));
    *got = decoded[size_t(victim)];
  }

  // The packet that starts at MB `first`, whose next starts at MB `next`
  // (-1: any).
  void PacketFrom(int first, int next, size_t* k) const {
    *k = PacketAt(packets, first);
    ASSERT_LT(*k + 1, packets.size());
    if (next >= 0) {
      ASSERT_EQ(packets[*k + 1].firstMb, next);
    }
  }
};

// Picture `victim` of `frames` pictures of `source`, which must be of coding
// type `type` (-1: any).
void LoadVictim(const char* name, const std::string& source, int frames, int w, int h, const char* args, int victim,
                int type, PanVictim* v) {
  v->w = w, v->h = h, v->victim = victim;
  v->clean = SplitMpeg4(Encode(name, source, args, "m4v"));
  ASSERT_EQ(v->clean.chunks.size(), size_t(frames));
  v->ourClean = OurDecoder(v->clean.config, 0, w, h, 0, 1).DecodeAll(v->clean.chunks);
  if (type >= 0) {
    ASSERT_EQ(v->Clean().codingType, type);
  }
  v->packets = FindPackets(v->clean.chunks[size_t(victim)], (w / 16) * (h / 16));
}

// Picture `victim` of the pan, which must be of coding type `type` (-1: any).
void LoadPan(const char* name, int w, int h, const char* args, int victim, int type, PanVictim* v) {
  LoadVictim(name, PannedSource(w, h, 50), 50, w, h, args, victim, type, v);
}

// A pan's packet with `n` bytes at `bytes` written `offset` bytes into it.
auto Overwrite(const PanVictim& v, size_t k, long offset, const uint8_t* bytes, long n) {
  const long at = static_cast<long>(v.packets[k].offset) + offset;
  return [=](std::vector<uint8_t>& c) { std::copy(bytes, bytes + n, c.begin() + at); };
}

const StreamKind kPartitioned{"dmg_partitioned", "-c:v mpeg4 -q:v 4 -g 30 -data_partitioning 1 -ps 300"};
const StreamKind kPlain{"dmg_plain", "-c:v mpeg4 -q:v 4 -g 30 -ps 300"};
const StreamKind kPlainB{"dmg_plain_b", "-c:v mpeg4 -q:v 4 -g 30 -bf 2 -ps 300"};
const StreamKind kLargePartitionedB{"dmg_partitioned_b_vga",
                                    "-c:v mpeg4 -q:v 6 -g 30 -bf 2 -data_partitioning 1 -ps 600", 640, 480};
const StreamKind kLargePlain{"dmg_plain_vga", "-c:v mpeg4 -q:v 3 -g 30 -ps 600", 640, 480};

// Runs `test` on pictures `victims` of the partitioned and the plain
// stream, each with at least `minPackets` packets, up to the first fatal
// failure.
template <class Test>
void ForEachVictim(std::initializer_list<int> victims, size_t minPackets, Test test) {
  for (const StreamKind& stream : {kPartitioned, kPlain}) {
    const Split clean = Encoded(stream);
    ASSERT_EQ(clean.chunks.size(), size_t(kFrames));
    const auto ourClean = OurDecoder(clean.config, 0, 640, 480, 0, 1).DecodeAll(clean.chunks);
    for (const int victim : victims) {
      const auto packets = FindPackets(clean.chunks[size_t(victim)], kMbs);
      ASSERT_GE(packets.size(), minPackets);
      test(stream, clean, ourClean, victim, packets);
      if (::testing::Test::HasFatalFailure()) return;
    }
  }
}

// Each decoder against its own decode of the undamaged stream, over a table
// of streams (two sizes, with and without B pictures) and damage.
TEST(PacketDamageTest, ConcealsAtLeastAsWellAsFfmpeg) {
  av_log_set_level(AV_LOG_QUIET);
  const DamageCase cases[] = {
      {kPartitioned, 1, 12, 0}, {kPartitioned, 2, 12, 0}, {kPartitioned, 3, 6, 4},
      {kPlain, 1, 12, 0},       {kPlain, 2, 6, 4},        {kPlainB, 1, 12, 0},
      {kLargePartitionedB, 1, 36, 0}, {kLargePartitionedB, 2, 18, 8}, {kLargePlain, 1, 36, 0},
      {kLargePlain, 2, 18, 8},
  };
  double ourSum = 0, theirSum = 0;
  for (const DamageCase& c : cases) {
    const Split clean = Encoded(c.kind);
    ASSERT_EQ(clean.chunks.size(), size_t(kFrames));
    const auto theirClean = DecodeWithFfmpeg(clean, AV_CODEC_ID_MPEG4);
    const auto ourClean = OurDecoder(clean.config, 0).DecodeAll(clean.chunks);
    ASSERT_EQ(theirClean.size(), size_t(kFrames));
    ASSERT_EQ(ourClean.size(), size_t(kFrames));

    const Split bad = Damage(clean, c.seed, c.bursts, c.cuts);
    const auto theirs = DecodeWithFfmpeg(bad, AV_CODEC_ID_MPEG4);
    const auto ours = OurDecoder(bad.config, 0).DecodeAll(bad.chunks);
    ASSERT_EQ(ours.size(), size_t(kFrames));
    ASSERT_EQ(theirs.size(), size_t(kFrames));
    double ourWorst, theirWorst;
    const double ourMean = MeanPsnr(ours, ourClean, &ourWorst);
    const double theirMean = MeanPsnr(theirs, theirClean, &theirWorst);
    std::printf("%s seed %u: ours %.2f dB (worst %.2f), FFmpeg %.2f dB (worst %.2f)\n", c.kind.name, c.seed,
                ourMean, ourWorst, theirMean, theirWorst);
    // Ours comes out ahead on every stream of the table, by 1.9 dB at the
    // least (dmg_plain seed 1, dmg_partitioned seed 2).
    EXPECT_GE(ourMean, theirMean) << c.kind.name << " seed " << c.seed;
    ourSum += ourMean;
    theirSum += theirMean;
  }
  EXPECT_GE(ourSum, theirSum);
}

// The same over the other coders and kinds of damage: still sources (where
// FFmpeg is often exact and garbage kept shows most), libxvid's pictures of
// one packet, FFmpeg's H.263 with a GOB header every packet; noise with cut
// stretches, zeroed stretches (a card's lost sectors), pictures cut short.
// 50 pictures, a GOP of 25, damage as many places as the picture's area
// calls for.
TEST(PacketDamageTest, ConcealsAtLeastAsWellAsFfmpegOverCodersAndDamage) {
  av_log_set_level(AV_LOG_QUIET);
  enum Mode { kNoise, kZeros, kCutShort };
  const struct {
    const char* name;
    const char* source;
    int w, h;
    const char* args;
    bool h263;
    Mode mode;
    uint32_t seed;
  } cases[] = {
      {"g_rgb_plain", "rgbtestsrc", 320, 240, "-c:v mpeg4 -q:v 3 -ps 250", false, kNoise, 3},
      {"g_rgb_plainb", "rgbtestsrc", 320, 240, "-c:v mpeg4 -q:v 6 -ps 250 -bf 2", false, kCutShort, 2},
      {"g_rgb_dp", "rgbtestsrc", 320, 240, "-c:v mpeg4 -q:v 6 -ps 250 -data_partitioning 1", false, kZeros, 2},
      {"g_bars_dpb", "smptebars", 320, 240, "-c:v mpeg4 -q:v 6 -ps 250 -data_partitioning 1 -bf 2", false, kZeros,
       3},
      {"g_rgb_xvid", "rgbtestsrc", 320, 240, "-c:v libxvid -q:v 3", false, kNoise, 2},
      {"g_rgb_xvidb", "rgbtestsrc", 320, 240, "-c:v libxvid -q:v 6 -bf 2", false, kCutShort, 3},
      {"g_mandel_h263", "mandel", 176, 144, "-c:v h263 -q:v 3 -ps 250", true, kZeros, 1},
      {"g_pan_h263", "pan", 176, 144, "-c:v h263 -q:v 3 -ps 600", true, kCutShort, 1},
  };
  constexpr int kPictures = 50;
  for (const auto& c : cases) {
    const std::string input = std::string(c.source) == "pan"      ? PannedSource(c.w, c.h, kPictures)
                              : std::string(c.source) == "mandel" ? MandelbrotSource(c.w, c.h, kPictures)
                                                                  : LavfiSource(c.source, c.w, c.h, kPictures);
    const auto stream = Encode(c.name, input, std::string(c.args) + " -g 25", c.h263 ? "h263" : "m4v");
    const Split clean = c.h263 ? SplitH263(stream) : SplitMpeg4(stream);
    const AVCodecID codec = c.h263 ? AV_CODEC_ID_H263 : AV_CODEC_ID_MPEG4;
    const auto theirClean = DecodeWithFfmpeg(clean, codec);
    const auto ourClean = OurDecoder(clean.config, c.h263).DecodeAll(clean.chunks);
    // libxvid with B pictures writes one picture empty.
    ASSERT_GE(ourClean.size(), size_t(kPictures - 1)) << c.name;

    const int places = (c.seed % 2 ? 12 : 6) * c.w * c.h / (352 * 288) + 1;
    const Split bad = c.mode == kZeros      ? ZeroStretches(clean, c.seed, places)
                      : c.mode == kCutShort ? CutShort(clean, c.seed, places)
                                            : Damage(clean, c.seed, places, c.seed % 2 ? 0 : 4);
    const auto theirs = Shown(DecodeWithFfmpeg(bad, codec), theirClean);
    const auto ours = OurDecoder(bad.config, c.h263).DecodeAll(bad.chunks);
    ASSERT_EQ(ours.size(), ourClean.size()) << c.name;
    double ourWorst, theirWorst;
    const double ourMean = MeanPsnr(ours, ourClean, &ourWorst);
    const double theirMean = MeanPsnr(theirs, theirClean, &theirWorst);
    std::printf("%s seed %u: ours %.2f dB (worst %.2f), FFmpeg %.2f dB (worst %.2f)\n", c.name, c.seed, ourMean,
                ourWorst, theirMean, theirWorst);
    // Ours comes out ahead on each, by 3.5 dB at the least (g_pan_h263).
    EXPECT_GE(ourMean, theirMean) << c.name;
  }
}

// One packet of a P-VOP damaged in a known way: every MB of it counts as
// lost, the packet after it decodes exactly as in the undamaged stream.
TEST(PacketDamageTest, DamagedPacketIsLostAndTheNextOneDecoded) {
  enum Kind { kCutTail, kNoiseAtStart, kSplicedTail, kZeroedToMarker, kZeroedToStartCode };
  ForEachVictim({3, 11}, 5u,
                [&](const auto& stream, const auto& clean, const auto& ourClean, int victim, const auto& packets) {
    for (const Kind kind : {kCutTail, kNoiseAtStart, kSplicedTail, kZeroedToMarker, kZeroedToStartCode}) {
      const size_t k = 2;
      const size_t from = packets[k].offset, to = packets[k + 1].offset;
      auto chunks = clean.chunks;
      auto& c = chunks[victim];
      std::mt19937 rng(victim * 3 + kind);
      if (kind == kCutTail) {
        c.erase(c.begin() + static_cast<long>((from + to) / 2), c.begin() + static_cast<long>(to));
      } else if (kind == kNoiseAtStart) {
        for (size_t i = from + 5; i < from + 9; ++i) c[i] = static_cast<uint8_t>(rng() | 1);
      } else if (kind == kZeroedToStartCode) {
        // The tail zeroed up to 01 36, a start code no picture ends with.
        std::fill(c.begin() + static_cast<long>((from + to) / 2), c.begin() + static_cast<long>(to - 3), 0);
        c[to - 3] = 0x01;
        c[to - 2] = 0x36;
      } else if (kind == kZeroedToMarker) {
        // The tail zeroed, ending like a marker that names the picture's
        // second-last MB: taken as one, it would lose the packets after.
        int zeros = 16;
        while (!(c[to + zeros / 8] & (0x80 >> (zeros % 8)))) ++zeros;
        const size_t fake = to - 8;
        std::fill(c.begin() + static_cast<long>((from + to) / 2), c.begin() + static_cast<long>(to - 1), 0);
        auto set = [&c](size_t bit) { c[bit / 8] |= static_cast<uint8_t>(0x80 >> (bit % 8)); };
        size_t bit = 8 * fake + size_t(zeros);
        set(bit++);  // the marker's 1
        for (int b = 0; b < 9; ++b, ++bit)
          if ((kMbs - 2) & (0x100 >> b)) set(bit);
        for (; bit < 8 * (to - 1); ++bit) set(bit);  // a quantiser of 31, and so on
      } else {
        // The packet's own first bytes again in place of its tail.
        const size_t mid = (from + to) / 2;
        std::copy(c.begin() + static_cast<long>(from + 8), c.begin() + static_cast<long>(from + 8 + (to - mid)),
                  c.begin() + static_cast<long>(mid));
      }
      const std::vector<Picture> got = DecodeThrough(clean, chunks, victim, 640, 480);
      ASSERT_EQ(got.size(), size_t(victim + 1));
      const Picture& p = got[victim];
      const std::string what = std::string(stream.name) + " picture " + std::to_string(victim) + " kind " +
                               std::to_string(kind);
      int lost = 0;
      for (int mb = packets[k].firstMb; mb < packets[k + 1].firstMb; ++mb) {
        EXPECT_EQ(p.errorMap[mb], 1) << what << " MB " << mb;
        ++lost;
      }
      for (int mb = packets[k + 1].firstMb; mb < packets[k + 2].firstMb; ++mb) {
        ASSERT_EQ(p.errorMap[mb], 0) << what << " MB " << mb;
        const int x0 = 16 * (mb % 22), y0 = 16 * (mb / 22);
        for (int y = y0; y < y0 + 16; ++y)
          for (int x = x0; x < x0 + 16; ++x)
            ASSERT_EQ(p.y[y * kWidth + x], ourClean[victim].y[y * kWidth + x]) << what << " MB " << mb;
      }
      EXPECT_EQ(p.percent, (kMbs - lost) * 100 / kMbs) << what;
    }
  });
}

// A zeroed stretch that takes the next packet's marker and first bytes: the
// packet before it ended where it must, and stays as decoded; the packet
// after the stretch decodes.
TEST(PacketDamageTest, ZeroedStartOfTheNextPacketKeepsThisOne) {
  ForEachVictim({0, 3, 11}, 5u,
                [&](const auto& stream, const auto& clean, const auto& ourClean, int victim, const auto& packets) {
    for (size_t k = 1; k + 2 < packets.size() && k < 4; ++k) {
      auto chunks = clean.chunks;
      auto& c = chunks[victim];
      const size_t to = packets[k + 1].offset;
      std::fill(c.begin() + static_cast<long>(to), c.begin() + static_cast<long>(std::min(to + 40, packets[k + 2].offset)), 0);
      const std::vector<Picture> got = DecodeThrough(clean, chunks, victim, 640, 480);
      ASSERT_EQ(got.size(), size_t(victim + 1));
      const std::string what = std::string(stream.name) + " picture " + std::to_string(victim) + " packet " +
                               std::to_string(k);
      for (int mb = packets[k].firstMb; mb < packets[k + 1].firstMb; ++mb)
        ASSERT_EQ(MbSse(got[victim], ourClean[victim], mb), 0) << what << " MB " << mb;
      for (int mb = packets[k + 2].firstMb; mb < (k + 3 < packets.size() ? packets[k + 3].firstMb : kMbs); ++mb)
        ASSERT_EQ(got[victim].errorMap[mb], 0) << what << " MB " << mb;
    }
  });
}

// A stretch zeroed inside a packet of a first picture (vertical bars) may
// leave its last MB's codes cut, the rest read as a whole MB and stuffing
// before the zeros: that MB is weighed as unsure under a decoded MB, where
// a fill between the MBs above and below replaces it.
TEST(PacketDamageTest, ZeroedTailOfAnIntraPacketGivesWay) {
  const Split clean =
      SplitMpeg4(Encode("dmg_bars_zeroed", LavfiSource("pal75bars", 640, 480, 1), "-c:v mpeg4 -q:v 6 -ps 250", "m4v"));
  ASSERT_EQ(clean.chunks.size(), 1u);
  const auto ourClean = DecodeThrough(clean, clean.chunks, 0, 640, 480);
  const auto packets = FindPackets(clean.chunks[0], kMbs);
  // MBs left far off (a mean squared error above 100), over every place of
  // the stretch inside every packet but the first.
  int garbage = 0;
  for (size_t k = 1; k + 1 < packets.size(); ++k)
    for (size_t at = packets[k].offset + 8; at + 40 < packets[k + 1].offset; ++at) {
      auto chunks = clean.chunks;
      std::fill(chunks[0].begin() + long(at), chunks[0].begin() + long(at + 40), 0);
      const auto got = DecodeThrough(clean, chunks, 0, 640, 480);
      ASSERT_EQ(got.size(), 1u);
      for (int mb = 0; mb < kMbs; ++mb) garbage += MbSse(got[0], ourClean[0], mb) > 256 * 100;
    }
  EXPECT_LT(garbage, 160);  // kept whole: 260; now 127
}

// P-VOPs of a pan cut short after their header: every MB is lost and has
// only other guesses around it. Each keeps the vector it had in the picture
// before; matched against its guessed neighbours, MBs on the pattern's bar
// edges took vectors that smoothed the edge away.
TEST(PacketDamageTest, PictureLostWholeKeepsThePastMotion) {
  ForEachVictim({5, 12, 20}, 0,
                [&](const auto& stream, const auto& clean, const auto& ourClean, int victim, const auto&) {
    auto chunks = clean.chunks;
    chunks[victim].resize(8);
    const std::vector<Picture> got = DecodeThrough(clean, chunks, victim, 640, 480);
    ASSERT_EQ(got.size(), size_t(victim + 1));
    // FFmpeg's own concealment comes to 23.0-23.2 dB here; before, ours
    // to 18.0-21.9.
    EXPECT_GT(LumaPsnr(got[victim], ourClean[victim]), 22.5) << stream.name << " picture " << victim;
  });
}

// The last P-VOP of a stream with two B-VOPs between anchors follows its
// past anchor by one picture, while that anchor's vectors span three: lost
// whole, its MBs keep the past motion scaled to their own distance.
TEST(PacketDamageTest, PictureLostWholeKeepsThePastMotionScaledToItsDistance) {
  const Split clean = SplitMpeg4(Encode("dmg_last_p", PannedSource(176, 144, 50), "-c:v mpeg4 -q:v 4 -bf 2", "m4v"));
  ASSERT_EQ(clean.chunks.size(), 50u);
  ASSERT_EQ(clean.chunks.back()[4] >> 6, 1);  // a P-VOP, shown last
  const auto ourClean = OurDecoder(clean.config, 0, 176, 144, 0, 1).DecodeAll(clean.chunks);
  auto chunks = clean.chunks;
  chunks.back().resize(8);
  const auto got = OurDecoder(clean.config, 0, 176, 144, 0, 1).DecodeAll(chunks);
  ASSERT_EQ(got.size(), 50u);
  EXPECT_GT(LumaPsnr(got.back(), ourClean.back()), 19);  // unscaled: 16.2 dB
}

// Noise inside a packet of an intra picture after which the codes
// resynchronised: the packet still ends where it must, with fewer MBs than
// the next header says, and between the damage and its end it decoded runs
// of black. Those step far from the MBs decoded around them and are
// replaced; the rest of the packet stays as decoded.
TEST(PacketDamageTest, ShortPacketKeepsNoGarbage) {
  const Split clean = Encoded(kPlain);
  ASSERT_EQ(clean.chunks.size(), size_t(kFrames));
  const auto ourClean = OurDecoder(clean.config, 0, 640, 480, 0, 1).DecodeAll({clean.chunks[0]});
  const auto packets = FindPackets(clean.chunks[0], kMbs);
  ASSERT_GE(packets.size(), 5u);
  const size_t k = 3;  // MBs 6-22: the damage shows as black in 10-14
  auto chunk = clean.chunks[0];
  const size_t at = (packets[k].offset + packets[k + 1].offset) / 2;
  std::mt19937 rng(28);
  for (size_t i = at; i < at + 4; ++i) chunk[i] = static_cast<uint8_t>(rng() | 1);
  const auto got = OurDecoder(clean.config, 0, 640, 480, 0, 1).DecodeAll({chunk});
  ASSERT_EQ(got.size(), 1u);
  int exact = 0;
  for (int mb = packets[k].firstMb; mb < packets[k + 1].firstMb; ++mb) {
    EXPECT_EQ(got[0].errorMap[mb], 1) << "MB " << mb;
    const double sse = MbSse(got[0], ourClean[0], mb);
    // Kept black where the picture is bright comes to 44100; a guess that
    // misses an edge of the pattern to a few thousand.
    EXPECT_LT(sse / 256, 4000) << "MB " << mb;
    exact += sse == 0;
  }
  EXPECT_GE(exact, 2) << "the MBs before the damage stay as decoded";
}

// Noise in the DC partition of a packet of an intra picture that leaves the
// partition one MB too long: it does not check, so the DCs the texture was
// decoded with are garbage. Those MBs are weighed against MBs decoded
// elsewhere only; trusted as checked ones, whole rows of them had joined one
// another and stayed.
TEST(PacketDamageTest, UncheckedDcPartitionKeepsNoGarbage) {
  const Split clean = Encoded(kPartitioned);
  ASSERT_EQ(clean.chunks.size(), size_t(kFrames));
  const auto ourClean = OurDecoder(clean.config, 0, 640, 480, 0, 1).DecodeAll({clean.chunks[0]});
  const auto packets = FindPackets(clean.chunks[0], kMbs);
  ASSERT_GE(packets.size(), 3u);
  const size_t k = 1;
  for (const uint32_t seed : {1u, 2u, 4u}) {
    auto chunk = clean.chunks[0];
    std::mt19937 rng(seed);
    for (size_t i = packets[k].offset + 5; i < packets[k].offset + 12; ++i) chunk[i] = static_cast<uint8_t>(rng() | 1);
    const auto got = OurDecoder(clean.config, 0, 640, 480, 0, 1).DecodeAll({chunk});
    ASSERT_EQ(got.size(), 1u);
    for (int mb = packets[k].firstMb; mb < packets[k + 1].firstMb; ++mb) {
      EXPECT_EQ(got[0].errorMap[mb], 1) << "seed " << seed << " MB " << mb;
      const double sse = MbSse(got[0], ourClean[0], mb);
      // Kept garbage comes to 30000-44100; a guess across a sharp edge of
      // the pattern to about 14000.
      EXPECT_LT(sse / 256, 20000) << "seed " << seed << " MB " << mb;
    }
    // Kept, the garbage left the picture near 15 dB.
    EXPECT_GT(LumaPsnr(got[0], ourClean[0]), 25) << "seed " << seed;
  }
}

// The MB number in one packet header damaged to a later MB: that packet is
// lost, the one before it (whose count the header seemed to contradict) and
// those after it decode as in the undamaged stream.
TEST(PacketDamageTest, DamagedHeaderMbNumberLosesOnlyItsPacket) {
  ForEachVictim({0, 3, 11}, 6u,
                [&](const auto& stream, const auto& clean, const auto& ourClean, int victim, const auto& packets) {
    const size_t k = 2;
    auto chunks = clean.chunks;
    // The 9-bit MB number after the marker's zeros and its 1.
    auto& c = chunks[victim];
    const size_t at = packets[k + 1].offset;
    int zeros = 16;
    while (!(c[at + zeros / 8] & (0x80 >> (zeros % 8)))) ++zeros;
    for (int b = 0; b < 9; ++b) {
      const size_t bit = 8 * at + size_t(zeros + 1 + b);
      const uint8_t mask = static_cast<uint8_t>(0x80 >> (bit % 8));
      if ((kMbs - 2) & (0x100 >> b))
        c[bit / 8] |= mask;
      else
        c[bit / 8] &= static_cast<uint8_t>(~mask);
    }
    const std::vector<Picture> got = DecodeThrough(clean, chunks, victim, 640, 480);
    ASSERT_EQ(got.size(), size_t(victim + 1));
    const Picture& p = got[victim];
    const std::string what = std::string(stream.name) + " picture " + std::to_string(victim);
    for (int mb = packets[k].firstMb; mb < packets[k + 3].firstMb; ++mb) {
      const bool lost = mb >= packets[k + 1].firstMb && mb < packets[k + 2].firstMb;
      ASSERT_EQ(p.errorMap[mb], lost ? 1 : 0) << what << " MB " << mb;
      if (lost) continue;
      const int x0 = 16 * (mb % 22), y0 = 16 * (mb / 22);
      for (int y = y0; y < y0 + 16; ++y)
        for (int x = x0; x < x0 + 16; ++x)
          ASSERT_EQ(p.y[y * kWidth + x], ourClean[victim].y[y * kWidth + x]) << what << " MB " << mb;
    }
  });
}

// A P-VOP after a cut, coded mostly intra: a lost packet is filled from
// within the picture, as the past picture holds nothing that fits. Each
// packet loses the second half of its bytes; the MBs decoded before them
// stay, the rest are filled.
TEST(PacketDamageTest, LossInAPVopAfterACutIsFilledFromWithin) {
  constexpr int w = 176, h = 144, cut = 43;  // the panned source jumps back at 43
  const auto stream = Encode("dmg_cut", PannedSource(w, h, cut + 2),
                             "-c:v mpeg4 -q:v 3 -g 100 -sc_threshold 1000000000 -ps 200", "m4v");
  const Split clean = SplitMpeg4(stream);
  ASSERT_EQ(clean.chunks.size(), size_t(cut + 2));
  const auto ourClean = OurDecoder(clean.config, 0, 640, 480, 0, 1).DecodeAll(clean.chunks);
  ASSERT_EQ(ourClean[cut].codingType, 1);
  const auto packets = FindPackets(clean.chunks[cut], (w / 16) * (h / 16));
  ASSERT_GE(packets.size(), 20u);
  // In these packets a lost MB holds where the pattern's diagonal band
  // crosses a bar's edge or meets the picture's border (MBs 75, 77, 79, 84,
  // 86, 89). Its edges do not tell where the band turns: filled from the
  // undamaged edges around it, across the MB or along the direction in
  // which they match best, it comes to a mean square error of 170-12000 on
  // that MB alone, where 40 dB over the picture allows 640. They are held
  // only to keeping no garbage: one MB of black or garbage left in the
  // picture brings it under 24 dB.
  const size_t bandCrossings[] = {15, 17, 18, 20, 21, 23};
  for (size_t k = 1; k + 2 < packets.size(); ++k) {
    auto chunks = clean.chunks;
    auto& c = chunks[cut];
    const size_t from = packets[k].offset, to = packets[k + 1].offset;
    c.erase(c.begin() + static_cast<long>((from + to) / 2), c.begin() + static_cast<long>(to));
    const auto got = OurDecoder(clean.config, 0, 640, 480, 0, 1).DecodeAll(chunks);
    ASSERT_EQ(got.size(), chunks.size());
    const double psnr = LumaPsnr(got[cut], ourClean[cut]);
    std::printf("packet %zu (MBs %d-%d) lost: %.2f dB\n", k, packets[k].firstMb, packets[k + 1].firstMb - 1, psnr);
    // A copy from the past picture, however moved, stays near 25 dB.
    const bool crossing = std::find(std::begin(bandCrossings), std::end(bandCrossings), k) != std::end(bandCrossings);
    EXPECT_GT(psnr, crossing ? 30 : 40) << "packet " << k;
  }
}

// Noise inside a packet of a P-VOP after which the codes went on and came
// back in step exactly at an MB's start: the packet ends where it must with
// the MBs the next header says. The MB where they came back in step was
// read as intra, its first DC below black; that is what shows the damage,
// and the packet is lost and concealed, not kept as garbage (47 dB).
TEST(PacketDamageTest, IntraDcBelowBlackShowsDamageThatResynchronised) {
  PanVictim v;  // the P-VOP shown 36th
  ASSERT_NO_FATAL_FAILURE(LoadPan("dmg_negative_dc", 640, 480, "-c:v mpeg4 -q:v 6 -g 25 -bf 2 -ps 250", 34, 1, &v));
  size_t k;
  ASSERT_NO_FATAL_FAILURE(v.PacketFrom(234, -1, &k));
  const uint8_t noise[8] = {0x29, 0xC5, 0x47, 0xEB, 0xDB, 0x3F, 0x0B, 0x43};
  Picture p;
  ASSERT_NO_FATAL_FAILURE(v.Decode(Overwrite(v, k, 65, noise, 8), &p));
  for (int mb = v.packets[k].firstMb; mb < v.packets[k + 1].firstMb; ++mb)
    EXPECT_EQ(p.errorMap[mb], 1) << "MB " << mb;
  EXPECT_EQ(p.errorMap[v.packets[k + 1].firstMb], 0);
  EXPECT_GT(LumaPsnr(p, v.Clean()), 60);
}

// Noise inside a packet of an intra picture (MBs 132-145) that the codes
// went on through, past the next header's MB: the MBs before the damage
// (to 142) stay as decoded, and the garbage is the run's tail. MB 145 joins
// the MBs around it well enough on its own, but it lies after MBs that
// give way; kept, it came to a mean square error of 7700 (34.0 dB).
TEST(PacketDamageTest, GarbageIsTheTailOfTheDamagedRun) {
  constexpr int w = 352, h = 288;
  const auto stream = Encode("dmg_mandel", MandelbrotSource(352, 288, 50),
                             "-c:v mpeg4 -q:v 3 -g 25 -bf 2 -ps 600", "m4v");
  const Split clean = SplitMpeg4(stream);
  ASSERT_FALSE(clean.chunks.empty());
  const auto ourClean = OurDecoder(clean.config, 0, w, h, 0, 1).DecodeAll({clean.chunks[0]});
  const auto packets = FindPackets(clean.chunks[0], kMbs);
  const size_t k = PacketAt(packets, 132);
  ASSERT_LT(k + 1, packets.size());
  ASSERT_EQ(packets[k + 1].firstMb, 146);
  auto chunk = clean.chunks[0];
  const uint8_t noise[3] = {0xAD, 0xA1, 0x21};
  std::copy(noise, noise + 3, chunk.begin() + static_cast<long>(packets[k].offset + 237));
  const auto got = OurDecoder(clean.config, 0, w, h, 0, 1).DecodeAll({chunk});
  ASSERT_EQ(got.size(), 1u);
  for (int mb = 132; mb < 146; ++mb) {
    EXPECT_EQ(got[0].errorMap[mb], 1) << "MB " << mb;
    const double sse = MbSse(got[0], ourClean[0], mb);
    if (mb >= 137 && mb <= 142) {
      EXPECT_EQ(sse, 0) << "MB " << mb;
    }
    if (mb == 145) {
      EXPECT_LT(sse / 256, 3000);
    }
  }
  EXPECT_GT(LumaPsnr(got[0], ourClean[0]), 37);
}

// Our decode of a libxvid intra picture of the Mandelbrot zoom (one packet
// without resync markers, and no picture before it) with three bytes of
// noise `offset` bytes into it, and of the picture undamaged.
void DecodeXvidIntraWithNoise(long offset, const uint8_t (&noise)[3], Picture* got, Picture* clean) {
  constexpr int w = 352, h = 288, victim = 25;
  const auto stream = Encode("dmg_xvid_intra", MandelbrotSource(w, h, victim + 1), "-c:v libxvid -q:v 3 -g 25", "m4v");
  const Split s = SplitMpeg4(stream);
  ASSERT_EQ(s.chunks.size(), size_t(victim + 1));
  const auto ourClean = OurDecoder(s.config, 0, w, h, 0, 1).DecodeAll({s.chunks[victim]});
  auto chunk = s.chunks[victim];
  std::copy(noise, noise + 3, chunk.begin() + offset);
  const auto decoded = OurDecoder(s.config, 0, w, h, 0, 1).DecodeAll({chunk});
  ASSERT_EQ(decoded.size(), 1u);
  *got = decoded[0];
  *clean = ourClean[0];
}

// Noise in a libxvid intra picture, sent as one packet without resync
// markers: an escape of MB 84 reads its marker bit as 0, the codes go on
// through garbage and fail only at MB 107, over a row later. The MBs from
// the escape on are concealed (before, all but the last row's were kept as
// garbage: 7593 at MB 87, 22656 at MB 105).
TEST(PacketDamageTest, MissingEscapeMarkerShowsWhereIntraDamageBegan) {
  Picture got, clean;
  ASSERT_NO_FATAL_FAILURE(DecodeXvidIntraWithNoise(1319, {0xAD, 0xA1, 0x21}, &got, &clean));
  double sse = 0;
  for (int mb = 84; mb < 107; ++mb) {
    EXPECT_EQ(got.errorMap[mb], 1) << "MB " << mb;
    sse += MbSse(got, clean, mb);
  }
  EXPECT_LT(sse / 256 / 23, 1500);
  EXPECT_GT(LumaPsnr(got, clean), 15);
}

// Noise near the end of the same picture: the codes fail and the rows
// after, with no picture before them, are filled from the decoded MBs
// above, all unsure in a picture of one packet. The edge a row or more
// away gives its mean: its last line repeated down the rows streaked
// (25.3 dB, now 26.5).
TEST(PacketDamageTest, LostRowsOfAFirstPictureTakeTheMeanOfAFarEdge) {
  Picture got, clean;
  ASSERT_NO_FATAL_FAILURE(DecodeXvidIntraWithNoise(16336, {0x20, 0xD7, 0x58}, &got, &clean));
  EXPECT_GT(LumaPsnr(got, clean), 26.2);
}

// Noise in a libxvid intra picture of a pan, one packet without resync
// markers: the codes run on in step through garbage from MB 44 and fail
// only at MB 99. The garbage's first row steps against the row above, which
// the past picture joins: the MBs from there on are concealed (before, all
// but the last row's were kept as garbage, MSE 9228-40804 over MBs 44-53,
// 16.1 dB).
TEST(PacketDamageTest, IntraGarbageIsConcealedFromItsFirstRow) {
  PanVictim v;
  ASSERT_NO_FATAL_FAILURE(LoadPan("dmg_xvid_pan", 352, 288, "-c:v libxvid -q:v 6 -g 25", 25, 0, &v));
  const uint8_t noise[3] = {0x12, 0x71, 0xF5};
  Picture p;
  ASSERT_NO_FATAL_FAILURE(v.Decode(Overwrite(v, 0, 817, noise, 3), &p));
  for (int mb = 44; mb < 99; ++mb) EXPECT_LT(MbSse(p, v.Clean(), mb) / 256, 5000) << "MB " << mb;
  EXPECT_GT(LumaPsnr(p, v.Clean()), 22);
}

// Noise near the start of the picture's last but one packet (MBs 88-96):
// the codes went on through it and the next header (MB 97) to the
// picture's last MB, and stopped with bits left that are no stuffing.
// That is damage (kept, the row came to 27 dB). A picture that ends with
// its stuffing may have other data after it, and stays whole.
TEST(PacketDamageTest, LastPacketEndsWithItsStuffing) {
  constexpr int mbs = 99;
  PanVictim v;
  ASSERT_NO_FATAL_FAILURE(LoadPan("dmg_last_packet", 176, 144, "-c:v mpeg4 -q:v 3 -g 25 -ps 250", 46, -1, &v));
  ASSERT_GE(v.packets.size(), 2u);
  const size_t k = v.packets.size() - 2;
  ASSERT_EQ(v.packets[k].firstMb, 88);
  const uint8_t noise[6] = {0x5F, 0x37, 0xB7, 0x39, 0x69, 0xA5};
  const uint8_t other[24] = {0x12, 0x34, 0x56, 0x78, 0x9A, 0xBC, 0xDE, 0xF0, 0x11, 0x22, 0x33, 0x44,
                             0x55, 0x66, 0x77, 0x88, 0x99, 0xAA, 0xBB, 0xCC, 0xDD, 0xEE, 0xFF, 0x01};
  for (const bool damaged : {true, false}) {
    Picture p;
    if (damaged) {
      ASSERT_NO_FATAL_FAILURE(v.Decode(Overwrite(v, k, 4, noise, 6), &p));
    } else {
      ASSERT_NO_FATAL_FAILURE(v.Decode([&](std::vector<uint8_t>& c) { c.insert(c.end(), other, other + 24); }, &p));
    }
    for (int mb = 0; mb < mbs; ++mb)
      EXPECT_EQ(p.errorMap[mb], damaged && mb >= 88 && mb < 97 ? 1 : 0) << damaged << " MB " << mb;
    const double psnr = LumaPsnr(p, v.Clean());
    if (damaged) {
      EXPECT_GT(psnr, 31);
    } else {
      EXPECT_EQ(p.percent, 100);
      EXPECT_EQ(psnr, 99);
    }
  }
}

// Noise in the texture of a data-partitioned P-VOP packet (MBs 352-395)
// whose motion partition checked: the texture decoded on from the damage,
// rows of MBs with a garbage residual, and failed later. From where the
// damage reached it, each MB is its own prediction without the residual;
// those before stay as decoded. Kept, the garbage residuals came to 36.8 dB.
TEST(PacketDamageTest, TextureGarbageGivesWayToTheMbsOwnPrediction) {
  PanVictim v;
  ASSERT_NO_FATAL_FAILURE(
      LoadPan("dmg_dp_texture", 352, 288, "-c:v mpeg4 -q:v 6 -g 25 -ps 250 -data_partitioning 1", 9, -1, &v));
  ASSERT_EQ(v.packets.back().firstMb, 352);
  const uint8_t noise[4] = {0x7D, 0xE5, 0x63, 0xDB};
  Picture p;
  ASSERT_NO_FATAL_FAILURE(v.Decode(Overwrite(v, v.packets.size() - 1, 97, noise, 4), &p));
  for (int mb = 352; mb < kMbs; ++mb) {
    EXPECT_EQ(p.errorMap[mb], 1) << "MB " << mb;
    const double sse = MbSse(p, v.Clean(), mb);
    // Before the damage: as decoded. After it, the garbage residuals came to
    // 330-550 here; the MBs' own predictions to 30-75.
    if (mb < 369) {
      EXPECT_EQ(sse, 0) << "MB " << mb;
    }
    if (mb == 371 || mb == 373 || mb == 394) {
      EXPECT_LT(sse / 256, 100) << "MB " << mb;
    }
  }
  EXPECT_GT(LumaPsnr(p, v.Clean()), 38.5);
}

// Noise in a packet of an intra picture (MBs 191-279) that the codes
// resynchronised from: the packet ends where it must with fewer MBs than
// the next header says, the MBs after the damage decoded from the wrong
// bits. They are the packet's tail and give way, also where they happen
// to join the MBs around them.
TEST(PacketDamageTest, ShortPacketGarbageIsItsTail) {
  PanVictim v;  // the intra picture shown 27th
  ASSERT_NO_FATAL_FAILURE(LoadPan("dmg_short_tail", 640, 480, "-c:v mpeg4 -q:v 3 -g 25 -bf 2 -ps 600", 25, 0, &v));
  size_t k;
  ASSERT_NO_FATAL_FAILURE(v.PacketFrom(191, 280, &k));
  const uint8_t noise[6] = {0x9F, 0x31, 0xBD, 0x21, 0x35, 0xF1};
  Picture p;
  ASSERT_NO_FATAL_FAILURE(v.Decode(Overwrite(v, k, 304, noise, 6), &p));
  for (int mb = 191; mb < 280; ++mb) {
    EXPECT_EQ(p.errorMap[mb], 1) << "MB " << mb;
    const double sse = MbSse(p, v.Clean(), mb);
    // Before the damage: as decoded. MBs 231-235 kept came to 2300-8800.
    if (mb < 224) {
      EXPECT_EQ(sse, 0) << "MB " << mb;
    }
    if (mb >= 231 && mb <= 235) {
      EXPECT_LT(sse / 256, 1000) << "MB " << mb;
    }
  }
  EXPECT_GT(LumaPsnr(p, v.Clean()), 45);  // kept: 35.7 dB
}

// Picture `victim` (a P-VOP) of a 176x144 pan decoded by us with `length`
// bytes cut from `offset` bytes into the packet that starts at MB `first`,
// whose next starts at MB `next`.
void DecodeWithCut(int victim, int first, int next, long offset, long length, PanVictim* v, Picture* got) {
  ASSERT_NO_FATAL_FAILURE(LoadPan("dmg_cut_p", 176, 144, "-c:v mpeg4 -q:v 3 -g 25 -ps 600", victim, 1, v));
  size_t k;
  ASSERT_NO_FATAL_FAILURE(v->PacketFrom(first, next, &k));
  const long from = static_cast<long>(v->packets[k].offset) + offset;
  v->Decode([=](std::vector<uint8_t>& c) { c.erase(c.begin() + from, c.begin() + from + length); }, got);
}

// A stretch cut from a packet of a P-VOP (MBs 44-54) near its end: the
// codes went on from the cut into the bytes before the next header and ran
// past it. The MBs after the cut are the run's tail; in a predicted picture
// a guess there need only join the MBs around twice as well as the garbage.
TEST(PacketDamageTest, CutInAPVopPacketGivesWayFromTheCut) {
  Picture p;
  PanVictim v;
  ASSERT_NO_FATAL_FAILURE(DecodeWithCut(4, 44, 55, 355, 159, &v, &p));
  const Picture& clean = v.Clean();
  for (int mb = 44; mb < 55; ++mb) {
    const double sse = MbSse(p, clean, mb);
    EXPECT_EQ(p.errorMap[mb], 1) << "MB " << mb;
    if (mb < 53) {
      EXPECT_EQ(sse, 0) << "MB " << mb;  // before the cut: as decoded
    }
    if (mb == 54) {
      EXPECT_LT(sse / 256, 300);  // kept: 980
    }
  }
  EXPECT_GT(LumaPsnr(p, clean), 43);  // kept: 37.6 dB
}

// Noise in a packet of a P-VOP of a detailed source (MBs 164-166): the codes
// went on from it, read MBs cheaply and reached the next header's MB with
// most of the packet's bits unread, so they went out of step early. MB 165
// came out an intra MB that joins its neighbours about a third worse than a
// guess does; kept, it was garbage (a mean square error of 2200).
TEST(PacketDamageTest, IntraMbOfCodesOutOfStepGivesWayToABetterGuess) {
  PanVictim v;
  ASSERT_NO_FATAL_FAILURE(LoadVictim("dmg_stray_intra", MandelbrotSource(352, 288, 5), 5, 352, 288,
                                     "-c:v mpeg4 -q:v 3 -g 25 -ps 250", 4, 1, &v));
  size_t k;
  ASSERT_NO_FATAL_FAILURE(v.PacketFrom(164, 167, &k));
  const uint8_t noise[3] = {0xAD, 0xA1, 0x21};
  Picture p;
  ASSERT_NO_FATAL_FAILURE(v.Decode(Overwrite(v, k, 19, noise, 3), &p));
  for (int mb = 164; mb < 167; ++mb) EXPECT_EQ(p.errorMap[mb], 1) << "MB " << mb;
  EXPECT_EQ(MbSse(p, v.Clean(), 164), 0);  // before the damage: as decoded
  EXPECT_LT(MbSse(p, v.Clean(), 165) / 256, 1000);
  EXPECT_GT(LumaPsnr(p, v.Clean()), 45);  // kept: 40.7 dB
}

// A stretch cut from a P-VOP packet whose lost MBs lie where an object of
// the past picture moved away: the copy of one lost MB brings the object
// along, and its neighbour's true vector steps across that copy's edge
// while the zero vector continues it. The edges to MBs decoded in the
// picture outweigh it.
TEST(PacketDamageTest, LostMbIsGuessedFromTheDecodedMbsAroundMoreThanFromGuesses) {
  Picture p;
  PanVictim v;
  ASSERT_NO_FATAL_FAILURE(DecodeWithCut(14, 33, 44, 40, 61, &v, &p));
  const Picture& clean = v.Clean();
  for (const int mb : {39, 40}) {
    EXPECT_EQ(p.errorMap[mb], 1) << "MB " << mb;
    EXPECT_LT(MbSse(p, clean, mb) / 256, 100) << "MB " << mb;  // the object brought along: 3500
  }
}

// Noise early in the first packet of a P-VOP after an intra one: its first
// MBs are unsure, the rest of the packet (rows 1 and 2) is lost, row 3
// decoded. Guessed in raster order, row 1 had no decoded neighbour and fell
// back on the intra picture's zero vectors, which the second pass kept
// (MB 59: MSE 7036). Guessed from row 3 outward, the rows take the pan.
TEST(PacketDamageTest, LostRowsAreGuessedOutwardFromTheDecodedOnes) {
  PanVictim v;
  ASSERT_NO_FATAL_FAILURE(LoadPan("dmg_rows_p", 640, 480, "-c:v mpeg4 -q:v 6 -g 25 -ps 600", 26, 1, &v));
  size_t k;
  ASSERT_NO_FATAL_FAILURE(v.PacketFrom(0, 120, &k));
  const uint8_t noise[4] = {0x17, 0x39, 0x73, 0xC7};
  Picture p;
  ASSERT_NO_FATAL_FAILURE(v.Decode(Overwrite(v, k, 68, noise, 4), &p));
  for (int mb = 0; mb < 120; ++mb) EXPECT_EQ(p.errorMap[mb], 1) << "MB " << mb;
  EXPECT_LT(MbSse(p, v.Clean(), 59) / 256, 100);
  EXPECT_GT(LumaPsnr(p, v.Clean()), 45);  // in raster order: 36.3 dB
}

// P-VOPs of the 176x144 pan cut short at the first packet from MB row 4 on.
// The pan steps 2 and 4 pixels in turn, so every lost MB's past vector is
// stale: kept, it brought whole textured MBs from the wrong place (MSE up to
// 3570, 24.6-25.0 dB). The MBs decoded above the cut show how the motion
// changed, and the lost ones take that change.
TEST(PacketDamageTest, LostMbsOfAPictureCutShortTakeTheMotionsChange) {
  for (const int victim : {4, 6}) {
    PanVictim v;
    ASSERT_NO_FATAL_FAILURE(LoadPan("dmg_cut_p", 176, 144, "-c:v mpeg4 -q:v 3 -g 25 -ps 600", victim, 1, &v));
    size_t cut = 0;
    while (cut + 1 < v.packets.size() && v.packets[cut].firstMb < 44) ++cut;
    ASSERT_GE(v.packets[cut].firstMb, 44);
    ASSERT_LT(v.packets[cut].firstMb, 66);
    const size_t at = v.packets[cut].offset;
    Picture p;
    ASSERT_NO_FATAL_FAILURE(v.Decode([=](std::vector<uint8_t>& c) { c.resize(at); }, &p));
    const std::string what = "picture " + std::to_string(victim);
    for (int mb = v.packets[cut].firstMb; mb < 99; ++mb) {
      EXPECT_LT(MbSse(p, v.Clean(), mb) / 256, 1000) << what << " MB " << mb;
    }
    EXPECT_GT(LumaPsnr(p, v.Clean()), 30) << what;
  }
}

// A P-VOP cut short right after another: below the first cut its inter MBs
// are decoded from a concealed reference, and its intra MBs alone
// outvoted the inter ones above the cut, so its lost rows were filled from
// within the picture (25.9 dB) rather than guessed from its vectors.
TEST(PacketDamageTest, PictureAfterACutGuessesItsLostRowsFromItsVectors) {
  PanVictim v;
  ASSERT_NO_FATAL_FAILURE(LoadPan("dmg_cut_twice_p", 640, 480, "-c:v mpeg4 -q:v 6 -g 25 -ps 250", 4, 1, &v));
  auto chunks = v.clean.chunks;
  chunks[3].resize(chunks[3].size() / 5);
  chunks[4].resize(chunks[4].size() * 2 / 5);
  const std::vector<Picture> got = DecodeThrough(v.clean, chunks, 4, v.w, v.h);
  EXPECT_GT(LumaPsnr(got[4], v.Clean()), 26.5);
}

// The tail of a data-partitioned packet damaged, its motion or DC partition
// intact: the packet is lost, the next one decodes, and its MBs are rebuilt
// from their own partitions. The last MB of an I-VOP packet is its DCs alone
// (flat 8x8 blocks at the undamaged blocks' means); that of a P-VOP packet is
// predicted with its own vectors, close to the undamaged picture.
TEST(PacketDamageTest, TextureDamageIsConcealedFromThePacketsOwnPartitions) {
  const Split clean = Encoded(kPartitioned);
  ASSERT_EQ(clean.chunks.size(), size_t(kFrames));
  const auto ourClean = OurDecoder(clean.config, 0, 640, 480, 0, 1).DecodeAll(clean.chunks);
  for (const int victim : {0, 3, 11}) {
    const auto packets = FindPackets(clean.chunks[victim], kMbs);
    ASSERT_GE(packets.size(), 5u);
    const size_t k = 2;
    auto chunks = clean.chunks;
    const size_t to = packets[k + 1].offset;
    const uint8_t noise[3] = {0xA5, 0x5A, 0xC3};
    std::copy(noise, noise + 3, chunks[victim].begin() + static_cast<long>(to - 5));
    const std::vector<Picture> got = DecodeThrough(clean, chunks, victim, 640, 480);
    ASSERT_EQ(got.size(), size_t(victim + 1));
    const Picture& p = got[victim];
    const Picture& ref = ourClean[victim];
    const std::string what = "picture " + std::to_string(victim);
    for (int mb = packets[k].firstMb; mb < packets[k + 1].firstMb; ++mb) EXPECT_EQ(p.errorMap[mb], 1) << what << " MB " << mb;
    for (int mb = packets[k + 1].firstMb; mb < packets[k + 2].firstMb; ++mb) EXPECT_EQ(p.errorMap[mb], 0) << what << " MB " << mb;
    const int last = packets[k + 1].firstMb - 1;
    const int x0 = 16 * (last % 22), y0 = 16 * (last / 22);
    double sse = 0;
    for (int b = 0; b < 4; ++b) {
      const int bx = x0 + 8 * (b & 1), by = y0 + 4 * (b & 2);
      int lo = 255, hi = 0, sum = 0;
      for (int y = by; y < by + 8; ++y)
        for (int x = bx; x < bx + 8; ++x) {
          const int v = p.y[y * kWidth + x], want = ref.y[y * kWidth + x];
          lo = std::min(lo, v), hi = std::max(hi, v), sum += want;
          sse += double(v - want) * (v - want);
        }
      if (victim == 0) {
        EXPECT_EQ(lo, hi) << what << " block " << b;
        EXPECT_NEAR(lo, sum / 64.0, 3) << what << " block " << b;
      }
    }
    const double psnr = sse == 0 ? 99 : 10 * std::log10(255.0 * 255.0 * 256 / sse);
    std::printf("%s: last MB of the damaged packet %.2f dB\n", what.c_str(), psnr);
    if (victim != 0) {
      EXPECT_GT(psnr, 40) << what;
    }
  }
}

// The one intra picture of a 352x288 Mandelbrot stream with data
// partitioning, decoded by us with three bytes of noise `offset` bytes into
// the packet that starts at MB `first`, whose next starts at MB `next`;
// *clean: the picture undamaged.
void DecodeMandelWithNoise(int first, int next, long offset, Picture* got, Picture* clean) {
  constexpr int w = 352, h = 288;
  const Split s = SplitMpeg4(Encode("dmg_mandel_dp", MandelbrotSource(w, h, 1),
                                    "-c:v mpeg4 -q:v 3 -ps 250 -data_partitioning 1", "m4v"));
  ASSERT_EQ(s.chunks.size(), 1u);
  const auto ourClean = OurDecoder(s.config, 0, w, h, 0, 1).DecodeAll(s.chunks);
  const auto packets = FindPackets(s.chunks[0], kMbs);
  const size_t k = PacketAt(packets, first);
  ASSERT_LT(k + 1, packets.size());
  ASSERT_EQ(packets[k + 1].firstMb, next);
  auto chunk = s.chunks[0];
  const uint8_t noise[3] = {0xAD, 0xA1, 0x21};
  std::copy(noise, noise + 3, chunk.begin() + static_cast<long>(packets[k].offset) + offset);
  const auto decoded = OurDecoder(s.config, 0, w, h, 0, 1).DecodeAll({chunk});
  ASSERT_EQ(decoded.size(), 1u);
  *got = decoded[0];
  *clean = ourClean[0];
}

// Noise in the texture of a data-partitioned packet of an intra picture
// (MBs 88-131) whose DC partition held every MB up to the next header: the
// texture decoded on from the damage and ended at the packet's stuffing one
// MB short. Nothing was lost after the packet, so its MBs are suspects, not
// those of a short packet: the MBs before the damage stay as decoded, and
// from where it reached the texture each MB is its own DCs. Taken for a
// short packet, MBs 102-103 were filled from their neighbours and the
// garbage from MB 118 on kept (up to 7400), 29.6 dB.
TEST(PacketDamageTest, ShortTextureWithWholePartitionsGivesWayToItsDcs) {
  Picture p, clean;
  ASSERT_NO_FATAL_FAILURE(DecodeMandelWithNoise(88, 132, 827, &p, &clean));
  for (int mb = 88; mb < 132; ++mb) {
    EXPECT_EQ(p.errorMap[mb], 1) << "MB " << mb;
    const double sse = MbSse(p, clean, mb);
    if (mb < 105) {
      EXPECT_EQ(sse, 0) << "MB " << mb;
    }
    if (mb >= 118) {
      EXPECT_LT(sse / 256, 1700) << "MB " << mb;
    }
  }
  EXPECT_GT(LumaPsnr(p, clean), 36);
}

// A stretch cut from the second partition of a data-partitioned P-VOP packet
// (MBs 176-219): the rest of that partition, read from the bytes after the
// cut, gave garbage DCs, and the texture failed at MB 201. The intra MBs
// after it are rebuilt from their DCs; MB 219's came out below black, which
// no block is, so the DCs from there on are lost and it is guessed. Rebuilt
// from them, it had a black block (a mean square error of 8400), 31.5 dB.
TEST(PacketDamageTest, PartitionDcPastBlackIsLost) {
  constexpr int w = 352, h = 288, victim = 37, shown = 39;
  const Split clean = SplitMpeg4(Encode("dmg_dp_partition2", PannedSource(w, h, 50),
                                        "-c:v mpeg4 -q:v 6 -g 25 -ps 250 -data_partitioning 1 -bf 2", "m4v"));
  ASSERT_EQ(clean.chunks.size(), 50u);
  const auto ourClean = OurDecoder(clean.config, 0).DecodeAll(clean.chunks);
  ASSERT_EQ(ourClean[shown].codingType, 1);
  Split bad = clean;
  auto& c = bad.chunks[victim];
  const auto packets = FindPackets(c, kMbs);
  const size_t k = PacketAt(packets, 176);
  ASSERT_LT(k + 1, packets.size());
  ASSERT_EQ(packets[k + 1].firstMb, 220);
  const long from = static_cast<long>(packets[k].offset + 76);
  c.erase(c.begin() + from, c.begin() + from + 169);
  const auto ours = OurDecoder(bad.config, 0).DecodeAll(bad.chunks);
  ASSERT_EQ(ours.size(), clean.chunks.size());
  const Picture& p = ours[shown];
  for (int mb = 176; mb < 220; ++mb) EXPECT_EQ(p.errorMap[mb], 1) << "MB " << mb;
  EXPECT_LT(MbSse(p, ourClean[shown], 219) / 256, 100);
  EXPECT_GT(LumaPsnr(p, ourClean[shown]), 33.5);
}

// Noise in the texture of a data-partitioned packet of an intra picture
// (MBs 176-219) of a detailed source, which the codes went on through to
// the next header: from MB 185 the texture is garbage that steps across
// edges about as much as the MBs' DCs alone do in the detailed parts. From
// where the damage reached it, each MB gives way to its DCs wherever they
// join the neighbours as well, summed over the tail; asked to join them a
// quarter better, most of the garbage stayed (31.4 dB).
TEST(PacketDamageTest, IntraTextureGarbageGivesWayToDcsJoiningAsWell) {
  Picture p, clean;
  ASSERT_NO_FATAL_FAILURE(DecodeMandelWithNoise(176, 220, 629, &p, &clean));
  for (int mb = 176; mb < 220; ++mb) {
    EXPECT_EQ(p.errorMap[mb], 1) << "MB " << mb;
    if (mb < 185) {
      EXPECT_EQ(MbSse(p, clean, mb), 0) << "MB " << mb;
    }
  }
  EXPECT_GT(LumaPsnr(p, clean), 33.5);
}

// Picture `victim` (a P-VOP) of a still lavfi source, 320x240 unless
// told, encoded with video packets of 250 bytes at quantiser `q`,
// data-partitioned or not.
void LoadStill(const char* source, int q, int victim, PanVictim* v, bool partitioned = false, int w = 320,
               int h = 240) {
  const std::string name = std::string("dmg_still_") + source + "_q" + std::to_string(q) + (partitioned ? "_dp" : "") +
                           "_" + std::to_string(w);
  const std::string input = LavfiSource(source, w, h, victim + 1);
  const std::string args =
      "-c:v mpeg4 -q:v " + std::to_string(q) + " -g 25 -ps 250" + (partitioned ? " -data_partitioning 1" : "");
  LoadVictim(name.c_str(), input, victim + 1, w, h, args.c_str(), victim, 1, v);
}

// One byte of noise in a packet of a still P-VOP of the test card, where
// the picture before did not move; FFmpeg is exact in both cases.
// - Picture 15, MBs 100-139: the codes resynchronised and the packet ended
//   short, with MBs 110, 112 and 115 decoded as coded, two with vector
//   (-1,-1), among MBs that are not coded. Their garbage joined the MBs
//   around about as well as a copy, so they were kept, and the lost MBs
//   below took their vector (49.3 dB).
// - Picture 9, MBs 60-99: the codes failed in the packet's second row, and
//   the MBs they had decoded there from the damage are lost. Their vectors
//   are no past motion: kept as the lost MBs' own, MB 89's (-1,-1) spread
//   to MB 90 (a mean square error of 100-1000; 46.4 dB).
TEST(PacketDamageTest, DamagedPacketInAStillPictureLeavesNoGarbageVector) {
  const struct {
    int victim, firstMb, endMb;
    long at;
    uint8_t noise;
  } cases[] = {{15, 100, 140, 19, 0x8D}, {9, 60, 100, 32, 0x81}};
  for (const auto& c : cases) {
    PanVictim v;
    ASSERT_NO_FATAL_FAILURE(LoadStill("testsrc", 6, c.victim, &v));
    size_t k;
    ASSERT_NO_FATAL_FAILURE(v.PacketFrom(c.firstMb, c.endMb, &k));
    Picture p;
    ASSERT_NO_FATAL_FAILURE(v.Decode(Overwrite(v, k, c.at, &c.noise, 1), &p));
    EXPECT_GT(LumaPsnr(p, v.Clean()), 60) << "picture " << c.victim;
  }
}

// Five bytes cut from a data-partitioned packet of a still P-VOP of the
// test card (MBs 100-139): its partitions checked with the bytes after the
// cut, and MB 129 came out intra, where every MB around stood still in the
// picture before. Its texture garbage joined the MBs around less than three
// times worse than a copy, so it was kept; given way, it took its DCs, flat
// where the card holds detail (33.7 dB, a mean square error of 8400 there).
TEST(PacketDamageTest, IntraMbOfACheckedPacketInAStillPictureGivesWay) {
  PanVictim v;
  ASSERT_NO_FATAL_FAILURE(LoadStill("testsrc", 6, 5, &v, true));
  size_t k;
  ASSERT_NO_FATAL_FAILURE(v.PacketFrom(100, 140, &k));
  const long from = static_cast<long>(v.packets[k].offset) + 43;
  Picture p;
  auto cut = [=](std::vector<uint8_t>& c) { c.erase(c.begin() + from, c.begin() + from + 5); };
  ASSERT_NO_FATAL_FAILURE(v.Decode(cut, &p));
  EXPECT_GT(LumaPsnr(p, v.Clean()), 60);
}

// Noise in a packet of a still P-VOP of the bars or the test card (`n`
// bytes of `noise` 0x43 0xD3 at `at`), where most of what decoded is not
// coded: the picture stands still, whatever the past vectors around say.
// FFmpeg comes to 29-62 dB on these; ours are exact.
// - HD bars, picture 7, MBs 160-199: MB 168 of the packet, which ended
//   short, decoded as coded with vector (-4,0) and joined the MBs around
//   seamlessly; the picture before coded refinements near it, so it was
//   not taken for garbage in a still part (63.2 dB).
// - HD bars, picture 7, MBs 200-239: the codes failed, and the lost MBs
//   they had read vectors (2,0) for tried those as their own; the bars'
//   edges drew the guesses along the row to them (39.3 dB).
// - Bars, picture 7, MBs 200-239: MB 200 ran out of data with three blocks
//   decoded whole, a coded MB in a still part whose blocks stepped from the
//   one decoded MB around less than three times worse than a copy (35.4 dB).
// - HD bars, picture 7, MBs 0-39: the packet ended short with MBs 6 and 7
//   decoded intra, garbage with no decoded MB around to weigh it by (30.1 dB).
TEST(PacketDamageTest, StillPictureKeepsNoGarbageItCannotWeigh) {
  const struct {
    const char* source;
    int victim, firstMb;
    long at;
    uint8_t noise;
    int n;
  } cases[] = {{"smptehdbars", 7, 160, 17, 0xF6, 3},
               {"smptehdbars", 7, 200, 5, 0x81, 1},
               {"smptebars", 7, 200, 5, 0xF6, 3},
               {"smptehdbars", 7, 0, 13, 0x81, 1}};
  for (const auto& c : cases) {
    const uint8_t noise[3] = {c.noise, 0x43, 0xD3};
    PanVictim v;
    ASSERT_NO_FATAL_FAILURE(LoadStill(c.source, 6, c.victim, &v));
    const size_t k = PacketAt(v.packets, c.firstMb);
    ASSERT_EQ(v.packets[k].firstMb, c.firstMb);
    Picture p;
    ASSERT_NO_FATAL_FAILURE(v.Decode(Overwrite(v, k, c.at, noise, c.n), &p));
    EXPECT_GT(LumaPsnr(p, v.Clean()), 70) << c.source << " picture " << c.victim << " MB " << c.firstMb;
  }
}

// Noise in a data-partitioned still P-VOP of the bars (`n` bytes of `noise`
// at `at` in the packet that starts at MB `firstMb`); each comes out exact.
// - HD bars, 320x240, picture 1: the header of the packet after MBs
//   200-239 names a later MB, so that packet ends short. Its partitions and
//   its texture's end checked: its coded MBs are the coder's refinements of
//   the bars' edges, not garbage in a still part, and stay (given way to
//   copies, 62.9 dB).
// - HD bars, 352x288, picture 3, MBs 220-263: the packet's last MB, intra
//   (the coder codes the bars' corners so), fell past its partitions'
//   check. Its garbage joined the MBs around less than three times worse
//   than a copy, so it was kept (38.6 dB); in a still part an unchecked
//   intra MB gives way to a copy joining better, as a checked one does.
// - Bars, 352x288, picture 3, MBs 44-87: the texture failed, and the intra
//   MBs after it were rebuilt from their DCs alone, flat where the bars
//   hold detail (24.9 dB). After a picture that stood still they give way
//   to a copy that joins the MBs around better.
TEST(PacketDamageTest, DataPartitionedStillPictureConcealsAsACopyWould) {
  const struct {
    const char* source;
    int w, h, victim, firstMb;
    long at;
    uint8_t noise[2];
    int n;
  } cases[] = {{"smptehdbars", 320, 240, 1, 240, 3, {0x55}, 1},
               {"smptehdbars", 352, 288, 3, 220, 6, {0x5A, 0xA5}, 2},
               {"smptebars", 352, 288, 3, 44, 30, {0xF6, 0xD3}, 2}};
  for (const auto& c : cases) {
    PanVictim v;
    ASSERT_NO_FATAL_FAILURE(LoadStill(c.source, 6, c.victim, &v, true, c.w, c.h));
    const size_t k = PacketAt(v.packets, c.firstMb);
    ASSERT_EQ(v.packets[k].firstMb, c.firstMb);
    Picture p;
    ASSERT_NO_FATAL_FAILURE(v.Decode(Overwrite(v, k, c.at, c.noise, c.n), &p));
    EXPECT_GT(LumaPsnr(p, v.Clean()), 70) << c.source << " " << c.w << "x" << c.h << " picture " << c.victim;
  }
}

// Noise in a B-VOP of the still HD bars (352x288, two B-VOPs between
// anchors, data-partitioned; the sixth VOP coded, MBs 220-263): the
// codes ran on through the damage, and the packet's MBs were decoded with
// none around them holding a picture to weigh them by. One of them came out
// garbage and was kept (30.9 dB). Between anchors that stood still, such an
// MB gives way where it differs much from the direct-mode copy.
TEST(PacketDamageTest, BVopBetweenStillAnchorsKeepsNoGarbageItCannotWeigh) {
  const Split clean = SplitMpeg4(Encode("dmg_still_b", LavfiSource("smptehdbars", 352, 288, 12),
                                        "-c:v mpeg4 -q:v 6 -g 25 -bf 2 -ps 250 -data_partitioning 1", "m4v"));
  ASSERT_EQ(clean.chunks.size(), 12u);
  ASSERT_EQ(clean.chunks[5][4] >> 6, 2);  // a B-VOP
  const std::vector<Packet> packets = FindPackets(clean.chunks[5], 396);
  const size_t k = PacketAt(packets, 220);
  ASSERT_EQ(packets[k].firstMb, 220);
  auto chunks = clean.chunks;
  chunks[5][packets[k].offset + 6] = 0x5A, chunks[5][packets[k].offset + 7] = 0xA5;
  const auto ourClean = OurDecoder(clean.config, 0, 352, 288, 0, 1).DecodeAll(clean.chunks);
  const auto got = OurDecoder(clean.config, 0, 352, 288, 0, 1).DecodeAll(chunks);
  ASSERT_EQ(got.size(), ourClean.size());
  for (size_t i = 0; i < got.size(); ++i) EXPECT_GT(LumaPsnr(got[i], ourClean[i]), 80) << "picture " << i;
}

// Sixteen bytes zeroed in a still P-VOP of the bars (picture 7, from byte
// 55 or 90): the packet before them ended at the zeros as if whole, after
// an MB whose codes the zeros cut short; what was left of them read as a
// whole MB followed by stuffing. Kept as decoded, that MB's garbage stayed
// (26.1 dB); weighed against the MBs decoded around, it gives way (FFmpeg
// is exact). From byte 90 the garbage is an intra MB that joins the MBs
// decoded around seamlessly but not the copy, near exact in a picture that
// stands still (32.1 dB).
TEST(PacketDamageTest, LastMbBeforeZeroedBytesIsUnsure) {
  PanVictim v;
  ASSERT_NO_FATAL_FAILURE(LoadStill("smptebars", 6, 7, &v));
  for (const long at : {55, 90}) {
    Picture p;
    ASSERT_NO_FATAL_FAILURE(
        v.Decode([=](std::vector<uint8_t>& c) { std::fill(c.begin() + at, c.begin() + at + 16, 0); }, &p));
    EXPECT_GT(LumaPsnr(p, v.Clean()), 70) << "zeros from byte " << at;
  }
}

// Three bytes of noise in a still picture of the bars, where the copy of
// the picture before is near exact. What the damaged packet kept joined the
// MBs decoded around it about as well as the copy, yet differs from it:
// - intra picture 25 (the past picture stood still), at byte 2999: the
//   packet ended short, its last MB garbage that tied with the copy on the
//   one edge decoded below it (27.4 dB);
// - the same picture, at byte 105: the codes ran out of data with blocks
//   decoded whole, garbage the edges below and beside them do not touch
//   (36.9 dB);
// - P picture 7, which stands still, at byte 94: the same (63.4 dB).
// They give way to the copy (FFmpeg is exact).
TEST(PacketDamageTest, StillPictureKeepsNoGarbageTheCopyShows) {
  const struct {
    int q, victim;
    long at;
    uint8_t noise[3];
  } cases[] = {{3, 25, 2999, {0x5F, 0x37, 0xB7}}, {3, 25, 105, {0xF6, 0x43, 0xD3}}, {6, 7, 94, {0x12, 0x71, 0xF5}}};
  for (const auto& c : cases) {
    PanVictim v;
    if (c.victim == 7) {
      ASSERT_NO_FATAL_FAILURE(LoadStill("smptebars", c.q, c.victim, &v));
    } else {
      ASSERT_NO_FATAL_FAILURE(LoadVictim("dmg_still_bars_i", LavfiSource("smptebars", 320, 240, 26), 26, 320, 240,
                                         "-c:v mpeg4 -q:v 3 -g 25 -ps 250", c.victim, 0, &v));
    }
    Picture p;
    auto damage = [&](std::vector<uint8_t>& chunk) { std::copy(c.noise, c.noise + 3, chunk.begin() + c.at); };
    ASSERT_NO_FATAL_FAILURE(v.Decode(damage, &p));
    EXPECT_GT(LumaPsnr(p, v.Clean()), 70) << "picture " << c.victim << ", noise at byte " << c.at;
  }
}

// One byte of noise in the third packet from the end of a P picture of the
// YUV test pattern, 640x480 (byte 2977): the codes ran on in step over the
// next markers to the picture's last MB and stopped just before a byte's
// stuffing. The next marker named an MB before the picture's end: the codes
// ran on from damage. The packet is lost, and the packets after it decode
// as undamaged (before, the damaged one's garbage stood for them: 53.3 dB).
TEST(PacketDamageTest, CodesThatRunPastTheNextMarkerToThePictureEndFail) {
  PanVictim v;
  ASSERT_NO_FATAL_FAILURE(LoadVictim("dmg_yuv_vga", LavfiSource("yuvtestsrc", 640, 480, 2), 2, 640, 480,
                                     "-c:v mpeg4 -q:v 6 -g 25 -ps 600", 1, 1, &v));
  size_t k = 0;
  while (k + 1 < v.packets.size() && v.packets[k + 1].offset <= 2977) ++k;
  ASSERT_EQ(k + 3, v.packets.size());
  Picture p;
  ASSERT_NO_FATAL_FAILURE(v.Decode([](std::vector<uint8_t>& c) { c[2977] = 0x47; }, &p));
  for (int mb = v.packets[k + 1].firstMb; mb < 1200; ++mb) {
    EXPECT_EQ(p.errorMap[mb], 0) << "MB " << mb;
    EXPECT_EQ(MbSse(p, v.Clean(), mb), 0) << "MB " << mb;
  }
}

// Noise in the first picture of the HD bars, 352x288 (byte 199): its
// packet ended short, and the row of MBs lost below it has decoded MBs
// under it. Filled at once, the row repeated the MBs under it, the
// packet's being yet to be weighed, across the bars' horizontal border
// (43.6 dB); after the weighing it is filled from both sides.
TEST(PacketDamageTest, LostRowUnderAShortPacketIsFilledFromBothSides) {
  PanVictim v;
  ASSERT_NO_FATAL_FAILURE(LoadVictim("dmg_first_hdbars", LavfiSource("smptehdbars", 352, 288, 1), 1, 352, 288,
                                     "-c:v mpeg4 -q:v 6 -ps 250", 0, 0, &v));
  const uint8_t noise[3] = {0xF6, 0x43, 0xD3};
  Picture p;
  ASSERT_NO_FATAL_FAILURE(v.Decode([&](std::vector<uint8_t>& c) { std::copy(noise, noise + 3, c.begin() + 199); }, &p));
  EXPECT_GT(LumaPsnr(p, v.Clean()), 70);
}

// Twenty bytes zeroed in the first packet of an intra picture of the RGB
// test pattern, 320x240 (MBs 0-39): the codes ran out of data in MB 17
// with five blocks decoded whole, a mean of 92 a sample from the fill. No
// MB around it was decoded to weigh them by, so they were kept (30.7 dB);
// so far from the fill, they give way to it (FFmpeg 62.1 dB).
TEST(PacketDamageTest, FirstPictureKeepsNoWholeBlocksFarFromTheFill) {
  PanVictim v;
  ASSERT_NO_FATAL_FAILURE(LoadVictim("dmg_first_rgb", LavfiSource("rgbtestsrc", 320, 240, 1), 1, 320, 240,
                                     "-c:v mpeg4 -q:v 6 -ps 250", 0, 0, &v));
  ASSERT_EQ(v.packets[1].firstMb, 40);
  Picture p;
  ASSERT_NO_FATAL_FAILURE(v.Decode([](std::vector<uint8_t>& c) { std::fill(c.begin() + 82, c.begin() + 102, 0); }, &p));
  EXPECT_GT(LumaPsnr(p, v.Clean()), 70);
}

// A still P picture of the RGB test card lost from MB 60 to 139 (its
// packets zeroed, as lost sectors read back). The encoder gives the card's
// flat colour bands small vectors that change from picture to picture: lost
// MBs kept theirs from the picture before, and the guesses carried them
// from one lost MB to the next, onto the bands' edges, which a half-pel
// shift smooths (47.5 dB). Most of the picture decoded not coded: it stands
// still, and the lost MBs keep no stale vector.
TEST(PacketDamageTest, StillPictureLostInRowsKeepsNoStaleRefinement) {
  PanVictim v;
  ASSERT_NO_FATAL_FAILURE(LoadStill("rgbtestsrc", 3, 8, &v, true));
  size_t from, to;
  ASSERT_NO_FATAL_FAILURE(v.PacketFrom(60, 100, &from));
  ASSERT_NO_FATAL_FAILURE(v.PacketFrom(140, -1, &to));
  const long begin = static_cast<long>(v.packets[from].offset), end = static_cast<long>(v.packets[to].offset);
  auto zero = [=](std::vector<uint8_t>& c) { std::fill(c.begin() + begin, c.begin() + end, 0); };
  Picture p;
  ASSERT_NO_FATAL_FAILURE(v.Decode(zero, &p));
  EXPECT_GT(LumaPsnr(p, v.Clean()), 60);
}

// Six bytes of noise in the motion partition of a still P picture of the
// colour bars (MBs 160-199, all not coded): the codes read MBs 160-169 as
// coded, vertical vectors among them, before they failed. A vertical shift
// of the bars joins their neighbours seamlessly, so those MBs were kept, and
// the lost MBs of the row below took their (0,2) onto the bars' lower edge
// (34.3 dB, kept by every picture after). Kept so, garbage in a still part
// leaves its picture, not its vector.
TEST(PacketDamageTest, GarbageKeptInAStillPictureLeavesNoVector) {
  PanVictim v;
  ASSERT_NO_FATAL_FAILURE(LoadStill("smptebars", 3, 7, &v, true));
  size_t k;
  ASSERT_NO_FATAL_FAILURE(v.PacketFrom(160, 200, &k));
  const uint8_t noise[6] = {0xB1, 0x85, 0xE5, 0x3F, 0x51, 0xC3};
  Picture p;
  ASSERT_NO_FATAL_FAILURE(v.Decode(Overwrite(v, k, 4, noise, 6), &p));
  EXPECT_GT(LumaPsnr(p, v.Clean()), 60);
}

// Noise in three packets of a still P picture of the colour bars (352x288,
// data-partitioned). MBs the codes read from the damage as coded join their
// neighbours seamlessly, and so does a copy: on that tie the garbage stayed,
// a shift of the bars that no edge shows (56.5 dB, kept to the GOP's end).
// In a still part the copy wins the tie.
TEST(PacketDamageTest, GarbageInAStillPictureGivesWayToACopyJoiningAsWell) {
  PanVictim v;
  ASSERT_NO_FATAL_FAILURE(LoadVictim("dmg_still_bars_cif_dp", LavfiSource("smptebars", 352, 288, 37), 37, 352, 288,
                                     "-c:v mpeg4 -q:v 3 -g 25 -ps 250 -data_partitioning 1", 36, 1, &v));
  auto noise = [](std::vector<uint8_t>& c) {
    const struct {
      size_t at;
      std::vector<uint8_t> bytes;
    } bursts[] = {{12, {0x5F, 0x31, 0x95, 0x7F, 0xCF}},
                  {32, {0xA7, 0xE1, 0x95, 0xAD, 0x5D, 0xA7, 0x8F, 0xF9}},
                  {76, {0x83, 0xB9}}};
    for (const auto& b : bursts) std::copy(b.bytes.begin(), b.bytes.end(), c.begin() + long(b.at));
  };
  Picture p;
  ASSERT_NO_FATAL_FAILURE(v.Decode(noise, &p));
  EXPECT_GT(LumaPsnr(p, v.Clean()), 60);
}

}  // namespace

// The first picture cut short, with no picture before it: an MB with no
// decoded MB in its row or column is mid-grey, as FFmpeg's (12.0-12.6 dB
// here), not the last line of the MBs decoded, repeated across the picture
// (7.8 dB when 600 bytes are left). Further than an MB below the decoded
// rows the fill fades from their last line to their blocks' means (the line
// repeated: 12.0 dB with 900 bytes left, 21.9 dB with 4000).
TEST(PacketDamageTest, FirstPictureCutShortIsGreyFarFromItsDecodedMbs) {
  const Split clean = Encoded(kPlain);
  ASSERT_EQ(clean.chunks.size(), size_t(kFrames));
  const auto ourClean = OurDecoder(clean.config, 0, 640, 480, 0, 1).DecodeAll(clean.chunks);
  const struct {
    size_t keep;
    double minPsnr;
  } cases[] = {{300, 11.5}, {600, 11.5}, {900, 12.4}, {4000, 22.2}};
  for (const auto& c : cases) {
    auto chunks = clean.chunks;
    chunks[0].resize(c.keep);
    const std::vector<Picture> got = DecodeThrough(clean, chunks, 0, 640, 480);
    ASSERT_EQ(got.size(), 1u);
    EXPECT_GT(LumaPsnr(got[0], ourClean[0]), c.minPsnr) << c.keep << " bytes left";
  }
}

// An intra picture cut short after a run of predicted pictures cut short,
// whose lower rows are guesses from guesses: its lost rows are filled from
// within the picture, as the past picture holds nothing that fits there.
// With 617 bytes left only the first packet's first MBs decoded, in a
// packet that ended short, and they alone weigh the past picture (17.4 dB
// when they did not count; FFmpeg 24.7). With more left, the rows below the
// cut lie past the unsure MBs of the packet cut: filled before those were
// weighed, they stayed copies of the past picture where nothing else was
// near (15000 bytes: 21.5 dB; FFmpeg 27.0) or reached past them to the
// fills beside (12000 bytes: 24.7 dB).
TEST(PacketDamageTest, IntraPictureCutShortAfterCutsFillsItsLostRowsFromWithin) {
  PanVictim v;  // the intra picture shown 26th
  ASSERT_NO_FATAL_FAILURE(
      LoadPan("dmg_cut_i", 640, 480, "-c:v mpeg4 -q:v 3 -g 25 -ps 600 -data_partitioning 1", 25, 0, &v));
  const struct {
    size_t keep;
    double minPsnr;
  } cases[] = {{617, 23.5}, {12000, 27.0}, {15000, 26.2}};
  for (const auto& c : cases) {
    auto chunks = v.clean.chunks;
    for (size_t i = 16; i < 25; ++i) chunks[i].resize(chunks[i].size() / 50);
    chunks[25].resize(c.keep);
    const std::vector<Picture> got = DecodeThrough(v.clean, chunks, 25, v.w, v.h);
    EXPECT_GT(LumaPsnr(got[25], v.Clean()), c.minPsnr) << c.keep << " bytes left";
  }
}

// The first P picture of a libxvid stream of the Mandelbrot zoom (one
// packet without resync markers) cut short, with no past motion known: the
// few MBs decoded before the cut hold a half-pel vector, which the guesses
// carried from one guessed neighbour to the next over the whole picture,
// smoothing its detail (29.8-29.9 dB). The zoom barely moves, and the picture
// before joins this one at 51.2 dB; the concealment comes as close.
TEST(PacketDamageTest, FewDecodedMbsSpreadNoHalfPelGuessOverAPictureLostAlmostWhole) {
  constexpr int w = 176, h = 144;
  const Split clean = SplitMpeg4(Encode("dmg_xvid_mandel_p", MandelbrotSource(w, h, 2),
                                        "-c:v libxvid -q:v 6 -g 25", "m4v"));
  ASSERT_EQ(clean.chunks.size(), 2u);
  const auto ourClean = OurDecoder(clean.config, 0, w, h, 0, 1).DecodeAll(clean.chunks);
  ASSERT_EQ(ourClean[1].codingType, 1);
  const double before = LumaPsnr(ourClean[0], ourClean[1]);
  for (const size_t keep : {8, 12, 16, 20}) {
    auto chunks = clean.chunks;
    chunks[1].resize(keep);
    const std::vector<Picture> got = DecodeThrough(clean, chunks, 1, w, h);
    ASSERT_EQ(got.size(), 2u);
    EXPECT_GT(LumaPsnr(got[1], ourClean[1]), before - 1) << keep << " bytes left";
  }
}

// An H.263 stream of `frames` pictures by FFmpeg's encoder from `source`,
// and our undamaged decode of it.
void EncodeH263(const char* name, const std::string& source, const char* args, int frames, int w, int h, Split* clean,
                std::vector<Picture>* ourClean) {
  *clean = SplitH263(Encode(name, source, args, "h263"));
  ASSERT_EQ(clean->chunks.size(), size_t(frames));
  *ourClean = OurDecoder(clean->config, 1, w, h).DecodeAll(clean->chunks);
  ASSERT_EQ(ourClean->size(), size_t(frames));
}

// testsrc at 176x144 by FFmpeg's H.263 encoder with a GOB header on every
// row (packets of 50 bytes), the first picture intra.
Split GobPerRowH263(const char* name, int frames) {
  return SplitH263(Encode(name, LavfiSource("testsrc", 176, 144, frames), "-c:v h263 -q:v 3 -ps 50", "h263"));
}

// The byte offsets of the GOB start codes of an H.263 picture (byte-aligned:
// 16 zero bits, a 1 and a GOB number above 0), and the GOB numbers.
std::vector<std::pair<size_t, int>> GobStarts(const std::vector<uint8_t>& chunk) {
  std::vector<std::pair<size_t, int>> gobs;
  for (size_t at = 3; at + 2 < chunk.size(); ++at)
    if (chunk[at] == 0 && chunk[at + 1] == 0 && chunk[at + 2] >= 0x84) gobs.emplace_back(at, (chunk[at + 2] >> 2) & 31);
  return gobs;
}

// The intra picture of GobPerRowH263, our undamaged decode of it and its
// GOB starts.
struct GobPicture {
  Split clean;
  Picture ourClean;
  std::vector<std::pair<size_t, int>> gobs;
};

void LoadGobPicture(const char* name, GobPicture* g) {
  g->clean = GobPerRowH263(name, 1);
  ASSERT_EQ(g->clean.chunks.size(), 1u);
  const auto decoded = OurDecoder(g->clean.config, 1, 176, 144).DecodeAll(g->clean.chunks);
  ASSERT_EQ(decoded.size(), 1u);
  g->ourClean = decoded[0];
  g->gobs = GobStarts(g->clean.chunks[0]);
}

// Every MB of GOB row `row` (a GOB a row) as in the undamaged decode.
void ExpectRowWhole(const Picture& got, const Picture& clean, int row) {
  const int perRow = got.width / 16;
  for (int mb = row * perRow; mb < (row + 1) * perRow; ++mb) {
    EXPECT_EQ(got.errorMap[size_t(mb)], 0) << "GOB " << row << " MB " << mb;
    EXPECT_EQ(MbSse(got, clean, mb), 0) << "GOB " << row << " MB " << mb;
  }
}

// An H.263 intra picture with a GOB header on every row: the last bytes of
// one row's GOB cut, its codes read on over the next GOB's header and fail
// in that row. The next header is searched for from the damaged GOB's
// first bit, so the row after it decodes whole (searched for from the
// failure, it was lost up to the header after).
TEST(PacketDamageTest, GobHeaderRunOverByDamagedCodesStillStartsItsGob) {
  GobPicture g;
  ASSERT_NO_FATAL_FAILURE(LoadGobPicture("dmg_h263_gob", &g));
  EXPECT_EQ(g.gobs.size(), 144u / 16 - 1);
  for (const auto& [at, row] : g.gobs) {
    auto chunks = g.clean.chunks;
    chunks[0].erase(chunks[0].begin() + long(at) - 2, chunks[0].begin() + long(at));
    const auto got = OurDecoder(g.clean.config, 1, 176, 144).DecodeAll(chunks);
    ASSERT_EQ(got.size(), 1u);
    ExpectRowWhole(got[0], g.ourClean, row);
  }
}

// A picture header cut off after its size: sub-QCIF, quantiser 0.
constexpr uint8_t kRefusedSubQcifHeader[] = {0x00, 0x00, 0x80, 0x02, 0x06, 0x00, 0x00};

// A stretch of an H.263 intra picture zeroed up to a byte 0x80, which reads
// as a picture start code after the zeros: the GOBs after it still decode
// (taken as the picture's end, it lost them).
TEST(PacketDamageTest, ZeroedStretchThatEndsLikeAPictureStartLosesNoMore) {
  GobPicture g;
  ASSERT_NO_FATAL_FAILURE(LoadGobPicture("dmg_h263_zero", &g));
  ASSERT_GE(g.gobs.size(), 4u);
  // Row 2's GOB zeroed from its fourth byte up to the header.
  auto chunks = g.clean.chunks;
  const long from = long(g.gobs[1].first) + 4, to = long(g.gobs[2].first) - 8;
  std::fill(chunks[0].begin() + from, chunks[0].begin() + to, uint8_t(0));
  std::copy(std::begin(kRefusedSubQcifHeader) + 2, std::end(kRefusedSubQcifHeader), chunks[0].begin() + to);
  const auto got = OurDecoder(g.clean.config, 1, 176, 144).DecodeAll(chunks);
  ASSERT_EQ(got.size(), 1u);
  for (size_t k = 2; k < g.gobs.size(); ++k) ExpectRowWhole(got[0], g.ourClean, g.gobs[k].second);
}

// The same stretch zeroed up to bytes that read as a GOB start code of row
// 6: the GOBs the false header jumps over, and row 6 itself, decode from
// their own headers (they were lost, their headers refused as naming MBs
// already concealed). With quantiser 7 the false GOB fails on garbage;
// with quantiser 0 its header is refused, before it jumps.
TEST(PacketDamageTest, ZeroedStretchThatEndsLikeAGobStartLosesNoGobItJumpsOver) {
  GobPicture g;
  ASSERT_NO_FATAL_FAILURE(LoadGobPicture("dmg_h263_zero_gob", &g));
  ASSERT_GE(g.gobs.size(), 6u);
  for (const uint8_t quant : {7, 0}) {
    auto chunks = g.clean.chunks;
    const long from = long(g.gobs[1].first) + 4, to = long(g.gobs[2].first) - 8;
    std::fill(chunks[0].begin() + from, chunks[0].begin() + to, uint8_t(0));
    const uint8_t gobStart6[] = {0x00, 0x00, 0x80 | 6 << 2, uint8_t(quant << 3)};
    std::copy(std::begin(gobStart6), std::end(gobStart6), chunks[0].begin() + to);
    const auto got = OurDecoder(g.clean.config, 1, 176, 144).DecodeAll(chunks);
    ASSERT_EQ(got.size(), 1u);
    SCOPED_TRACE("quantiser " + std::to_string(quant));
    for (size_t k = 2; k < g.gobs.size(); ++k) ExpectRowWhole(got[0], g.ourClean, g.gobs[k].second);
  }
}

// A refused H.263 picture header of another size ahead of a predicted
// picture's, which is cut short: the size stays as it was, and the lost
// MBs are concealed from the reference as without the refused header
// (taken as a change of size, the reference was dropped and they were
// filled from within the picture).
TEST(PacketDamageTest, RefusedPictureHeaderOfAnotherSizeKeepsTheReference) {
  const Split clean = GobPerRowH263("dmg_h263_refused", 2);
  ASSERT_EQ(clean.chunks.size(), 2u);
  auto chunks = clean.chunks;
  chunks[1].resize(chunks[1].size() / 2);
  const auto cut = OurDecoder(clean.config, 1, 176, 144).DecodeAll(chunks);
  chunks[1].insert(chunks[1].begin(), std::begin(kRefusedSubQcifHeader), std::end(kRefusedSubQcifHeader));
  const auto got = OurDecoder(clean.config, 1, 176, 144).DecodeAll(chunks);
  ASSERT_EQ(got.size(), 2u);
  ASSERT_EQ(cut.size(), 2u);
  EXPECT_EQ(got[1].y, cut[1].y);
  EXPECT_EQ(got[1].errorMap, cut[1].errorMap);
}

// The second picture of still SMPTE bars at 352x288 by FFmpeg's H.263
// encoder, every MB not coded, damaged from MB 110 (row 5) on: coded MBs
// with the vector (0, -1), the last one's codes failing in its Cr block (12
// zero bits), and no GOB header after. The rest of the picture is lost; the
// bars are vertical, so the half-pel step up ties with none along every
// edge but the horizontal ones between the bars' sections. The lost MBs
// are copies, exact: the failing MB's vector counts as its past one (0),
// and a whole MB decoded before it with that vector, kept as it joins its
// neighbours, gives it to none of them on a tie. (A tie won by the later
// candidate spread the step up over the lost MBs from the kept MB, and from
// the failing one when its vector read before its block failed counted as
// its own: the sections' borders shifted, 36-45 dB.)
TEST(PacketDamageTest, GarbageVectorOfAFailedH263PacketSpreadsNoShiftOverAStillPicture) {
  Split clean;
  std::vector<Picture> ourClean;
  ASSERT_NO_FATAL_FAILURE(EncodeH263("dmg_h263_bars", LavfiSource("smptebars", 352, 288, 2), "-c:v h263 -q:v 3 -ps 600",
                                     2, 352, 288, &clean, &ourClean));
  // The P picture's MBs are its last 396 one bits (not coded), before the
  // zero bits that fill its last byte.
  const auto& p = clean.chunks[1];
  long last = long(p.size()) * 8 - 1;
  while (last > 0 && !((p[size_t(last / 8)] >> (7 - last % 8)) & 1)) --last;
  constexpr long kFirstMb = 110;
  const long at = last - 395 + kFirstMb;
  // COD 0, MCBPC inter (CBPC none: "1", Cr coded: "0011"), CBPY none, the
  // vector difference (0 "1", -1 "011"); a failing Cr block.
  const std::string stepUp = "0" "1" "11" "1" "011", zero = "0" "1" "11" "1" "1";
  const std::string failing = "0" "0011" "11" "1" "011" "000000000000" "1111";
  const struct {
    const char* what;
    std::string bits;
  } cases[] = {{"failing MB with the step up", failing},
               {"whole MB with the step up before the failing one", stepUp + zero + failing}};
  for (const auto& c : cases) {
    auto chunks = clean.chunks;
    for (size_t i = 0; i < c.bits.size(); ++i) {
      uint8_t& byte = chunks[1][size_t((at + long(i)) / 8)];
      const int shift = int(7 - (at + long(i)) % 8);
      byte = uint8_t((byte & ~(1 << shift)) | ((c.bits[i] - '0') << shift));
    }
    const auto got = OurDecoder(clean.config, 1, 352, 288).DecodeAll(chunks);
    ASSERT_EQ(got.size(), 2u);
    EXPECT_EQ(got[1].errorMap.back(), 1) << c.what;
    EXPECT_EQ(LumaPsnr(got[1], ourClean[1]), 99) << c.what;
  }
}

// The still colour bars by FFmpeg's H.263 encoder: each predicted picture
// is its 396 one bits (no MB coded) and the zero bits that fill its last
// byte. Damage read as a coded MB with a vector in the second predicted
// picture, where nothing moved before; then the codes run out at the
// data's end: a failing MB's block reads the one bits after it as
// coefficients up to there, or a stretch cut after them leaves the codes
// in step up to the stuffing, 32 MBs short. The coded MBs are garbage,
// and their shift of the bars' border in row 13 is gone (they were kept as
// read whole; two of them, each beside the other, do not count as alone
// in a still part, nor did they before a failing MB).
TEST(PacketDamageTest, CodedMbsOfStillH263CodesThatRanOutAtTheDataEndGiveWay) {
  Split clean;
  std::vector<Picture> ourClean;
  ASSERT_NO_FATAL_FAILURE(EncodeH263("dmg_h263_bars_end", LavfiSource("smptebars", 352, 288, 3),
                                     "-c:v h263 -q:v 3 -ps 600", 3, 352, 288, &clean, &ourClean));
  const auto& p = clean.chunks[2];
  long last = long(p.size()) * 8 - 1;
  while (last > 0 && !((p[size_t(last / 8)] >> (7 - last % 8)) & 1)) --last;
  ASSERT_LT(last, long(p.size()) * 8 - 1) << "no stuffing";
  constexpr long kFirstMb = 290;
  const long at = last - 395 + kFirstMb;
  // COD 0, MCBPC inter (CBPC none: "1", Cr coded: "0011"), CBPY none, the
  // vector difference (0 "1", -1 "011").
  const std::string stepUp = "0" "1" "11" "1" "011", failing = "0" "0011" "11" "1" "1";
  const struct {
    const char* what;
    std::string bits;
    size_t cut;  // bytes cut after them
  } cases[] = {{"a step up before a failing MB", stepUp + failing, 0},
               {"two steps up before a failing MB", stepUp + stepUp + failing, 0},
               {"two steps up, a stretch cut after", stepUp + stepUp, 4}};
  // The picture before whole, or cut short: its MBs concealed, the damaged
  // picture's MBs decoded from them are marked so.
  for (const bool pastCut : {false, true})
    for (const auto& c : cases) {
      auto chunks = clean.chunks;
      if (pastCut) chunks[1].resize(8);
      auto& chunk = chunks[2];
      for (size_t i = 0; i < c.bits.size(); ++i) {
        uint8_t& byte = chunk[size_t((at + long(i)) / 8)];
        const int shift = int(7 - (at + long(i)) % 8);
        byte = uint8_t((byte & ~(1 << shift)) | ((c.bits[i] - '0') << shift));
      }
      const auto cutAt = chunk.begin() + (at + long(c.bits.size())) / 8 + 2;
      chunk.erase(cutAt, cutAt + long(c.cut));
      const auto got = OurDecoder(clean.config, 1, 352, 288).DecodeAll(chunks);
      ASSERT_EQ(got.size(), 3u);
      EXPECT_EQ(LumaPsnr(got[2], ourClean[2]), 99) << c.what << (pastCut ? ", the picture before cut" : "");
    }
}

// Picture `victim` (a P-VOP) of the still colour bars, 352x288, by libxvid
// at quantiser `q`.
void LoadXvidBars(int q, int victim, PanVictim* v) {
  const std::string name = "dmg_xvid_bars_q" + std::to_string(q);
  const std::string input = LavfiSource("smptebars", 352, 288, victim + 1);
  const std::string args = "-c:v libxvid -q:v " + std::to_string(q) + " -g 25";
  LoadVictim(name.c_str(), input, victim + 1, 352, 288, args.c_str(), victim, 1, v);
}

// Noise in a still P picture of libxvid bars (one packet, no resync
// markers): the codes run on and fail at MB 133, which read a garbage
// vector first. With no edge decoded around them the lost MBs below cannot
// tell one vector from another, and on that tie they took the garbage's
// from one another down the picture (26.9 dB); the past picture stood still
// around them, so on a tie they keep none.
TEST(PacketDamageTest, StillPictureSpreadsNoGarbageVectorOnATie) {
  PanVictim v;
  ASSERT_NO_FATAL_FAILURE(LoadXvidBars(3, 9, &v));
  const uint8_t noise[3] = {0xF6, 0x43, 0xD3};
  Picture got;
  ASSERT_NO_FATAL_FAILURE(v.Decode(Overwrite(v, 0, 23, noise, 3), &got));
  EXPECT_GT(LumaPsnr(got, v.Clean()), 60);
}

// P pictures of the still colour bars cut short (bytes kept of pictures 2
// and 3; 0: whole). Cut after 30 bytes, picture 3's first packet ended at
// an MB whose codes happened to end just before the cut, with a DC past
// white: weighed with the packet's other MBs, whose neighbours are all
// concealed, it stayed (27.3 dB). After picture 2 was cut after 20-30 bytes, picture 3's
// decoded rows are not-coded MBs over its copies (so marked concealed) and
// the intra MBs the encoder put at the bars' edges: those alone outvoted
// no clean inter MB, and its lost rows were filled from within the picture
// (21.6-25.9 dB). Not-coded MBs say that nothing moved, whatever their
// reference: the lost rows are copied exactly.
TEST(PacketDamageTest, StillPictureCutShortIsCopiedExactly) {
  PanVictim v;
  ASSERT_NO_FATAL_FAILURE(LoadVictim("dmg_still_bars", LavfiSource("smptebars", 352, 288, 6), 6, 352, 288,
                                     "-c:v mpeg4 -q:v 6 -g 25 -ps 250", 3, 1, &v));
  const size_t size = v.clean.chunks[3].size();
  const struct {
    size_t keep2, keep3;
  } cases[] = {{0, 30}, {20, size / 3}, {30, size * 3 / 4}};
  for (const auto& c : cases) {
    auto chunks = v.clean.chunks;
    if (c.keep2) chunks[2].resize(c.keep2);
    chunks[3].resize(c.keep3);
    const std::vector<Picture> got = DecodeThrough(v.clean, chunks, 3, v.w, v.h);
    ASSERT_EQ(got.size(), 4u);
    EXPECT_GT(LumaPsnr(got[3], v.Clean()), 60) << c.keep2 << " and " << c.keep3 << " bytes left";
  }
}

// A still P picture of libxvid bars cut short: its past picture coded a few
// MBs with small vectors, the coder's refinements of a still picture, and
// the lost MBs there took those vectors on as motion (37.9 dB). Most of
// what decoded is not coded: the picture stands still, its past vectors are
// no motion, and the lost MBs are guessed with none winning a tie.
TEST(PacketDamageTest, StillPictureKeepsNoPastRefinementAsMotion) {
  PanVictim v;
  ASSERT_NO_FATAL_FAILURE(LoadXvidBars(6, 11, &v));
  Picture got;
  ASSERT_NO_FATAL_FAILURE(v.Decode([](std::vector<uint8_t>& c) { c.resize(35); }, &got));
  EXPECT_GT(LumaPsnr(got, v.Clean()), 60);
}

// The intra picture of libxvid's still RGB stripes (one packet, no resync
// markers) cut short after a P picture lost whole: the stripes repeat down
// their rows, so the past picture differs from itself one MB row lower less
// than the MBs decoded differ from it by the coder's noise and the past
// concealment's, and the lost rows were filled from within the picture as
// after a cut (14.2 dB). The past picture stood still: they are copied.
TEST(PacketDamageTest, StillIntraPictureCutShortCopiesItsLostRows) {
  PanVictim v;
  ASSERT_NO_FATAL_FAILURE(LoadVictim("dmg_xvid_rgb_i", LavfiSource("rgbtestsrc", 320, 240, 26), 26, 320, 240,
                                     "-c:v libxvid -q:v 3 -g 25", 25, 0, &v));
  auto chunks = v.clean.chunks;
  chunks[10].resize(12);
  chunks[25].resize(chunks[25].size() * 15 / 100);
  const std::vector<Picture> got = DecodeThrough(v.clean, chunks, 25, v.w, v.h);
  ASSERT_EQ(got.size(), 26u);
  EXPECT_GT(LumaPsnr(got[25], v.Clean()), LumaPsnr(got[24], v.Clean()) - 1);
}

// Two P pictures of the still HD colour bars cut short one after the
// other (three fifths of the first left, a tenth to three fifths of the
// second). The coder refines a still picture with half-pel vectors here and
// there; the lost MBs kept those of the picture before as their motion,
// smoothing the bars' edges, and the next picture's losses carried them on
// (32.9-38.3 dB). After a picture that stood still almost everywhere a
// lost MB's past vector of a half sample at most is none.
TEST(PacketDamageTest, LostMbsAfterAStillPictureKeepNoHalfPelRefinement) {
  PanVictim v;
  ASSERT_NO_FATAL_FAILURE(LoadVictim("dmg_still_hdbars", LavfiSource("smptehdbars", 320, 240, 5), 5, 320, 240,
                                     "-c:v mpeg4 -q:v 6 -g 25 -ps 250", 4, 1, &v));
  for (const int percent : {10, 30, 60}) {
    auto chunks = v.clean.chunks;
    chunks[3].resize(chunks[3].size() * 3 / 5);
    chunks[4].resize(chunks[4].size() * size_t(percent) / 100);
    const std::vector<Picture> got = DecodeThrough(v.clean, chunks, 4, v.w, v.h);
    ASSERT_EQ(got.size(), 5u);
    EXPECT_GT(LumaPsnr(got[4], v.Clean()), 65) << percent << "% of the second left";
  }
}

// A still P picture of libxvid bars zeroed from early on (13 or 18 bytes
// in) to its end: what decoded before the zeros is not coded, but as MBs of a
// damaged packet, none of it clean, it told nothing, and the lost MBs where
// the picture before coded the bars' edges with half-pel refinements took
// those vectors on, which join the edges better by smoothing them (68.7
// dB). The past picture moved nowhere by more than a half sample: the
// skips say that the picture stands still, and the lost MBs are copied.
TEST(PacketDamageTest, SkipsBeforeZeroedBytesSayTheStillPictureStandsStill) {
  PanVictim v;
  ASSERT_NO_FATAL_FAILURE(LoadXvidBars(3, 3, &v));
  for (const long at : {13, 18}) {
    Picture got;
    ASSERT_NO_FATAL_FAILURE(v.Decode([=](std::vector<uint8_t>& c) { std::fill(c.begin() + at, c.end(), 0); }, &got));
    EXPECT_EQ(LumaPsnr(got, v.Clean()), 99) << "zeroed from byte " << at;
  }
}

// Noise in a still P picture of libxvid bars, all of whose MBs are not
// coded, codes MB 145: the codes run on in step to the end of the data and
// past it, as if the picture had been cut short there, and the MB's first
// two blocks, decoded whole, were kept, garbage, as no MB around decoded
// clean to weigh them against (37.7 dB). Weighed against the packet's MBs
// around, they give way to the copy.
TEST(PacketDamageTest, BlocksReadBeforeTheDataRanOutGiveWayInAPictureOfOnePacket) {
  PanVictim v;
  ASSERT_NO_FATAL_FAILURE(LoadXvidBars(3, 9, &v));
  const uint8_t noise[5] = {0x0F, 0x41, 0xC5, 0xFF, 0x81};
  Picture got;
  ASSERT_NO_FATAL_FAILURE(v.Decode(Overwrite(v, 0, 25, noise, 5), &got));
  EXPECT_EQ(LumaPsnr(got, v.Clean()), 99);
}

// A still P picture of libxvid bars at quantiser 6 zeroed from 25, 40 or 63
// bytes in to its end. Its lost MBs took the vectors around them, which
// the bars' vertical edges cannot tell from none (42 dB). The picture
// stands still, and none of its one packet decoded clean to tell of
// motion: its lost MBs take none, and are copied.
TEST(PacketDamageTest, LostMbsOfAStillPictureTakeNoVectorAround) {
  PanVictim v;
  ASSERT_NO_FATAL_FAILURE(LoadXvidBars(6, 12, &v));
  for (const long at : {25, 40, 63}) {
    Picture got;
    ASSERT_NO_FATAL_FAILURE(v.Decode([=](std::vector<uint8_t>& c) { std::fill(c.begin() + at, c.end(), 0); }, &got));
    EXPECT_GT(LumaPsnr(got, v.Clean()), 80) << "zeroed from byte " << at;
  }
}

// P pictures of still sources cut short, quantiser 6; FFmpeg's encoder.
// - Colour bars, picture 2, cut below its middle: a few MBs of the picture
//   before were coded with a half-pel vector; the lost MBs kept it as their
//   past vector, and where the bars' vertical edges could not tell it from
//   none, the guesses carried it from one lost MB to the next over the rows
//   below, smoothing the bars' edges (36.1-36.3 dB). No MB decoded in the
//   picture moved: the lost ones stay still too.
// - RGB stripes, picture 3, a tenth to a half left: the coder gives the
//   stripes' flat parts small vectors of no motion, which the guesses
//   around a lost MB that had none carry, and the edges of the stripes'
//   smooth ramps hardly tell them from none (41.2-46.6 dB). The past picture
//   stood still almost everywhere: a lost MB that did not move there, with
//   no decoded side neighbour that moves, keeps none, as one that moved
//   keeps its vector.
TEST(PacketDamageTest, LostMbsOfAStillPictureCutShortStayStill) {
  const struct {
    const char* source;
    int victim;
    int percents[3];
  } cases[] = {{"smptebars", 2, {35, 50, 65}}, {"rgbtestsrc", 3, {10, 30, 50}}};
  for (const auto& c : cases) {
    PanVictim v;
    ASSERT_NO_FATAL_FAILURE(LoadStill(c.source, 6, c.victim, &v));
    for (const int percent : c.percents) {
      Picture p;
      const size_t keep = v.clean.chunks[size_t(c.victim)].size() * size_t(percent) / 100;
      ASSERT_NO_FATAL_FAILURE(v.Decode([=](std::vector<uint8_t>& chunk) { chunk.resize(keep); }, &p));
      EXPECT_GT(LumaPsnr(p, v.Clean()), 60) << c.source << ": " << percent << "% left";
    }
  }
}

// testsrc at 176x144 by FFmpeg's H.263 encoder: its gradient row (row 7)
// moves, the rows around it are still and not coded. A predicted picture
// cut short (at 30, 60 or 90 of its 108 bytes) loses the still last row
// below it, whose MBs did not move before: they stay copies, exact,
// though the gradient's vectors join their top edges as well (taken from
// the gradient, they shifted the still row: 6 to 9 of its 11 MBs wrong).
TEST(PacketDamageTest, StillH263RowBelowAMovingOneCutShortStaysStill) {
  Split clean;
  std::vector<Picture> ourClean;
  ASSERT_NO_FATAL_FAILURE(EncodeH263("dmg_h263_still_row", LavfiSource("testsrc", 176, 144, 14),
                                     "-c:v h263 -q:v 6 -ps 250", 14, 176, 144, &clean, &ourClean));
  for (const size_t keep : {30, 60, 90}) {
    ASSERT_GT(clean.chunks[13].size(), keep);
    auto chunks = clean.chunks;
    chunks[13].resize(keep);
    const auto got = OurDecoder(clean.config, 1, 176, 144).DecodeAll(chunks);
    ASSERT_EQ(got.size(), 14u);
    for (int mb = 88; mb < 99; ++mb) {
      EXPECT_NE(got[13].errorMap[size_t(mb)], 0) << keep << " bytes kept, MB " << mb;
      EXPECT_EQ(MbSse(got[13], ourClean[13], mb), 0) << keep << " bytes kept, MB " << mb;
    }
  }
}

// rgbtestsrc at 352x288 by FFmpeg's H.263 encoder: its bands are ramps
// across, and the first predicted picture gives each column a small vector
// of its own, the same down the rows. That picture cut short 3, 13 or 33
// bytes before its end: a lost MB takes the vector held by the two MBs
// decoded above it, though after the intra picture its own vector of none
// (which said nothing) joined the edges about as well (81.4, 76.6, 72.5 dB).
TEST(PacketDamageTest, FirstH263PictureAfterAnIntraOneCutShortTakesTheVectorHeldAbove) {
  Split clean;
  std::vector<Picture> ourClean;
  ASSERT_NO_FATAL_FAILURE(EncodeH263("dmg_h263_rgb_cut", LavfiSource("rgbtestsrc", 352, 288, 2),
                                     "-c:v h263 -q:v 3 -ps 250", 2, 352, 288, &clean, &ourClean));
  const struct {
    size_t cut;
    double psnr;
  } cases[] = {{3, 99}, {13, 85}, {33, 75}};
  for (const auto& c : cases) {
    auto chunks = clean.chunks;
    ASSERT_GT(chunks[1].size(), c.cut);
    chunks[1].resize(chunks[1].size() - c.cut);
    const auto got = OurDecoder(clean.config, 1, 352, 288).DecodeAll(chunks);
    ASSERT_EQ(got.size(), 2u);
    EXPECT_GE(LumaPsnr(got[1], ourClean[1]), c.psnr) << c.cut << " bytes cut";
  }
}

// The same rgbtestsrc stream, stretches of the first P picture after the
// intra one zeroed, around which nothing moved before. A vector that the
// decoded MBs in line with a lost MB share stands level with none:
// - the tail from byte 404: the last MBs lost, where that vector and none
//   tie after the leveling; the one that joins the edges better (here
//   exactly) wins, not none (86.2 dB);
// - bytes 380-395, from the middle of the last row but one: the MBs lost in
//   the bottom row have no decoded side neighbour, and the two decoded MBs
//   in line above the lost one over them share the vector (74.4 dB).
TEST(PacketDamageTest, LostH263MbsOfTheFirstPPictureTakeTheVectorHeldInLine) {
  Split clean;
  std::vector<Picture> ourClean;
  ASSERT_NO_FATAL_FAILURE(EncodeH263("dmg_h263_rgb_cut", LavfiSource("rgbtestsrc", 352, 288, 2),
                                     "-c:v h263 -q:v 3 -ps 250", 2, 352, 288, &clean, &ourClean));
  ASSERT_GT(clean.chunks[1].size(), 404u);
  for (const auto& [from, to] : {std::pair<size_t, size_t>{404, clean.chunks[1].size()}, {380, 396}}) {
    auto chunks = clean.chunks;
    std::fill(chunks[1].begin() + long(from), chunks[1].begin() + long(to), 0);
    const auto got = OurDecoder(clean.config, 1, 352, 288).DecodeAll(chunks);
    ASSERT_EQ(got.size(), 2u);
    EXPECT_GE(LumaPsnr(got[1], ourClean[1]), 99) << "bytes " << from << "-" << to << " zeroed";
  }
}

// testsrc at 176x144 by FFmpeg's H.263 encoder, each picture one packet:
// a byte of the tenth picture's codes damaged (0xb6 to 0x81), whose codes
// run on in step and decode the last MB in the data's last byte, the
// stuffing bits after it not zero. The picture's MBs are unsure: those the
// garbage shifted around the moving gradient (rows 7 and 8) give way to
// guesses (kept as decoded whole, 25.7 dB).
TEST(PacketDamageTest, H263PictureWhoseStuffingIsDamagedIsWeighed) {
  Split clean;
  std::vector<Picture> ourClean;
  ASSERT_NO_FATAL_FAILURE(EncodeH263("dmg_h263_stuffing", LavfiSource("testsrc", 176, 144, 10),
                                     "-c:v h263 -q:v 6 -g 25 -ps 600", 10, 176, 144, &clean, &ourClean));
  auto chunks = clean.chunks;
  ASSERT_EQ(chunks[9].size(), 233u);
  ASSERT_EQ(chunks[9][95], 0xb6);
  chunks[9][95] = 0x81;
  const auto got = OurDecoder(clean.config, 1, 176, 144).DecodeAll(chunks);
  ASSERT_EQ(got.size(), 10u);
  EXPECT_GT(LumaPsnr(got[9], ourClean[9]), 40);
}

// The intra picture of the still HD bars (after P pictures that stood
// still) cut short in its first packet, 146-358 bytes left: the MBs read
// before the data ran out have no decoded MB around to weigh them by, and
// kept what garbage the cut left (44.4-45.6 dB). The copy of the past
// picture matches a still picture but for the coder's noise: an MB that
// differs from it more gives way.
TEST(PacketDamageTest, StillIntraPictureCutShortKeepsNoGarbageItCannotWeigh) {
  PanVictim v;
  ASSERT_NO_FATAL_FAILURE(LoadVictim("dmg_still_hdbars_i", LavfiSource("smptehdbars", 320, 240, 26), 26, 320, 240,
                                     "-c:v mpeg4 -q:v 3 -g 25 -data_partitioning 1 -ps 250", 25, 0, &v));
  for (const size_t keep : {146, 199, 252, 305, 358}) {
    auto chunks = v.clean.chunks;
    chunks[25].resize(keep);
    const std::vector<Picture> got = DecodeThrough(v.clean, chunks, 25, v.w, v.h);
    ASSERT_EQ(got.size(), 26u);
    EXPECT_GT(LumaPsnr(got[25], v.Clean()), 55) << keep << " bytes left";
  }
}

// The first P picture of the still HD colour bars, q6, cut 16 bytes before
// its end (239 bytes), inside the last packet's header: the whole packet
// before it runs on to the cut, and its codes fail there. Its MBs that the
// coder coded to refine the bars by under a sample were weighed as strays
// of a still part and gave way to copies, a step off the picture that the
// rest of the GOP carried on (62.9 dB; FFmpeg exact).
TEST(PacketDamageTest, RefinementsReadBeforeACutKeepTheirPicture) {
  PanVictim v;
  ASSERT_NO_FATAL_FAILURE(LoadStill("smptehdbars", 6, 1, &v));
  Picture p;
  ASSERT_NO_FATAL_FAILURE(v.Decode([](std::vector<uint8_t>& chunk) { chunk.resize(chunk.size() - 16); }, &p));
  EXPECT_GT(LumaPsnr(p, v.Clean()), 90);
}

// testsrc by libxvid (one packet a picture): its gradient band (rows 11-13)
// moves, the rows above and the last row below are still and not coded.
// P picture 4 cut short (50-85% of its bytes kept) loses the band's tail
// and the last row, which has no MB decoded in its row: the guesses above
// carry the band's vectors, which join the last row's top edge best, and it
// took them (a mean square error of 200 or more a sample). The picture
// before had that whole row not coded: it stays still.
TEST(PacketDamageTest, StillRowBelowAMovingBandOfAPictureCutShortStaysStill) {
  PanVictim v;
  ASSERT_NO_FATAL_FAILURE(LoadVictim("dmg_xvid_testsrc", LavfiSource("testsrc", 320, 240, 5), 5, 320, 240,
                                     "-c:v libxvid -q:v 3 -g 25", 4, 1, &v));
  for (const int percent : {50, 70, 85}) {
    Picture got;
    const size_t keep = v.clean.chunks[4].size() * size_t(percent) / 100;
    ASSERT_NO_FATAL_FAILURE(v.Decode([=](std::vector<uint8_t>& chunk) { chunk.resize(keep); }, &got));
    double sse = 0;
    for (int mb = 280; mb < 300; ++mb) sse += MbSse(got, v.Clean(), mb);
    EXPECT_LT(sse / (20 * 256), 10) << percent << "% kept";
  }
}
// Noise near the end of a libxvid first picture of the PAL colour bars
// (one packet without resync markers, no picture before it): the codes run
// on in step through garbage to the end of the data. With no MB decoded
// clean to weigh them by, the garbage MBs were kept, and the rows lost below
// repeated them (17.2 and 15.9 dB). The garbage's first row steps against
// the row above, and from there it is filled with the lost rows.
TEST(PacketDamageTest, FirstPictureGarbageRunningToTheDataEndIsFilled) {
  PanVictim v;
  ASSERT_NO_FATAL_FAILURE(LoadVictim("dmg_xvid_first_pal", LavfiSource("pal75bars", 320, 240, 1), 1, 320, 240,
                                     "-c:v libxvid -q:v 6", 0, 0, &v));
  const struct {
    long offset;
    uint8_t noise[3];
  } cases[] = {{714, {0x32, 0xD3, 0x8F}}, {735, {0x3B, 0x4A, 0xA0}}};
  for (const auto& c : cases) {
    Picture p;
    ASSERT_NO_FATAL_FAILURE(v.Decode(Overwrite(v, 0, c.offset, c.noise, 3), &p));
    EXPECT_GT(LumaPsnr(p, v.Clean()), 20) << "noise at " << c.offset;
  }
}
