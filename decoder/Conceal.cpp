// Concealment of macroblocks that could not be decoded, and their marks in
// the error map.
#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "decoder/DecoderInternal.h"
#include "decoder/Gmc.h"
#include "decoder/InterMacroblock.h"
#include "decoder/Interpolate.h"
#include "decoder/MotionComp.h"

namespace dec {

namespace {

// Every line repeats the line just above the MB.
void RepeatAbove(uint8_t* p, int pitch, int size) {
  for (int y = 0; y < size; ++y) std::memcpy(p + y * pitch, p - pitch, size);
}

// Every line is filled with the sample just left of the MB on that line.
void RepeatLeft(uint8_t* p, int pitch, int size) {
  for (int y = 0; y < size; ++y) std::memset(p + y * pitch, p[y * pitch - 1], size);
}

void Fill(uint8_t* p, int pitch, int size, uint8_t v) {
  for (int y = 0; y < size; ++y) std::memset(p + y * pitch, v, size);
}

void FillGrey(DecoderInstance* d) {
  Fill(d->curY, d->stride, 16, 128);
  Fill(d->curU, d->stride / 2, 8, 128);
  Fill(d->curV, d->stride / 2, 8, 128);
}

// Error-map mark of an MB concealed in the picture being decoded by a copy
// of the reference; it becomes 1 when the picture is done.
constexpr uint8_t kGuess = 2;
constexpr uint8_t kGuessed = 3;  // guessed once, to be guessed again
// An MB without a reference picture, filled from its neighbours when the
// picture is done.
constexpr uint8_t kFill = 4;
// An MB decoded in a damaged packet before the damage showed: it keeps its
// picture unless a guess joins the neighbours much better.
constexpr uint8_t kSuspect = 5;
// The same where nothing checked the MB (a plain packet, or one whose motion
// or DC partition did not check): until every such MB is weighed (kWeighed),
// its picture is no edge to join or to guess from, as the garbage decoded
// from the damage joins the garbage next to it.
constexpr uint8_t kUnsure = 6;
constexpr uint8_t kWeighed = 7;
// An unsure intra MB of a predicted picture whose packet's codes reached the
// next packet's first MB with more than half its bits unread: they went out
// of step early, and garbage reads intra codes often. An intra MB decoded
// whole joins its neighbours better than any prediction (else it would have
// been coded inter), so it gives way to a guess that joins them better.
// Otherwise as kUnsure.
constexpr uint8_t kStray = 13;
// A decoded MB kept (or given its own checked vectors) once weighed: as
// one decoded whole, its vectors tell the motion in this picture around
// the lost MBs; 1 when the picture is done.
constexpr uint8_t kKeptUnsure = 11;  // pending, as kWeighed
constexpr uint8_t kKept = 12;
// A lost MB of a predicted picture next to one that holds a picture, to be
// guessed in this ring.
constexpr uint8_t kRing = 10;

// An MB of a packet that ended where it must with fewer MBs than the next
// header says: a packet lost after it, or damage its codes resynchronised
// from. Replaced only where it steps far from the MBs decoded around it.
constexpr uint8_t kShort = 8;
// Filled from within the picture; no edge for the other fills of the pass.
constexpr uint8_t kFilled = 9;
// kWhole + n: an MB whose first n blocks decoded whole before its data ran
// out; the rest is concealed when the picture is done.
constexpr uint8_t kWhole = 16;

inline int WholeBlocks(uint8_t mark) { return mark > kWhole && mark < kWhole + 6 ? mark - kWhole : 0; }

inline uint8_t AsUnsure(uint8_t mark) { return mark == kStray ? kUnsure : mark; }

inline bool IntraMb(const DecoderInstance* d, int mb) {
  return d->mbTypeMap[mb] == MB_INTRA || d->mbTypeMap[mb] == MB_INTRA_Q;
}

// Whether the past anchor is a predicted picture, whose zero vectors say
// that nothing moved (an intra one's say nothing).
inline bool PastPredicted(const DecoderInstance* d) {
  return d->fwdRef->codingType == VOP_P || d->fwdRef->codingType == VOP_S;
}

// A vector of a half sample at most.
inline bool Small(DecMv v) { return std::abs(v.x) + std::abs(v.y) <= 1; }

inline bool Same(DecMv a, DecMv b) { return a.x == b.x && a.y == b.y; }

// An MB of a damaged packet not yet weighed.
inline bool Unweighed(uint8_t mark) {
  mark = AsUnsure(mark);
  return mark == kSuspect || mark == kUnsure || mark == kShort;
}

// Whether nine tenths of an anchor's MBs (vectors `mvs`) moved by at most
// a half sample.
bool StoodStill(const DecoderInstance* d, const DecMv* mvs) {
  int still = 0;
  for (int mb = 0; mb < d->mbCount; ++mb) still += Small(mvs[4 * mb]);
  return 10 * still >= 9 * d->mbCount;
}

// Whether the past anchor is a predicted picture that stood still. Told
// once a picture: every lost MB asks.
bool PastStoodStill(const DecoderInstance* d) {
  if (!d->pastStoodStill) d->pastStoodStill = PastPredicted(d) && StoodStill(d, d->pastMvMap) ? 2 : 1;
  return d->pastStoodStill == 2;
}

// Whether mb's row, or its column, stood still in the past anchor: none of
// its MBs intra or moved there, half of them or more decoded so (not
// concealed: a row lost and guessed without motion says nothing), and none
// decoded in this picture moved.
bool LineStoodStill(const DecoderInstance* d, int mb) {
  auto line = [d](int first, int step, int count) {
    int decoded = 0;
    for (int k = 0, m = first; k < count; ++k, m += step) {
      const int type = d->pastTypeMap[m];
      const uint8_t mark = d->errorMap[m];
      const DecMv past = d->pastMvMap[4 * m], now = d->blockMvMap[4 * m];
      if (type == MB_INTRA || type == MB_INTRA_Q || past.x != 0 || past.y != 0 ||
          ((mark == 0 || mark == kKept) && (now.x != 0 || now.y != 0 || IntraMb(d, m))))
        return false;
      decoded += type == MB_NOT_CODED || d->fwdRef->errorMap[m] == 0;
    }
    return 2 * decoded >= count;
  };
  const int w = d->mbWidth;
  return line(mb - mb % w, 1, w) || line(mb % w, w, d->mbCount / w);
}

// The MB holds no picture of its own (or none to be trusted) yet.
inline bool Pending(uint8_t mark) {
  return mark == kGuess || mark == kFill || AsUnsure(mark) == kUnsure || mark == kWeighed || mark == kKeptUnsure ||
         mark == kRing || mark == kShort || mark == kFilled || WholeBlocks(mark);
}

inline int Sad(const uint8_t* a, int aStep, const uint8_t* b, int bStep) {
  int s = 0;
  for (int i = 0; i < 16; ++i) s += std::abs(int(a[i * aStep]) - int(b[i * bStep]));
  return s;
}

// How badly the current MB's edges join its neighbours that hold decoded
// (or already refined) pictures: the sum of absolute steps across them.
// decodedOnly: only neighbours decoded in this picture, not concealed;
// unsureToo: with decodedOnly, also those of damaged packets not yet
// weighed; *edges gets how many edges were weighed.
int EdgeMismatch(const DecoderInstance* d, int mb, bool decodedOnly = false, int* edges = nullptr,
                 bool unsureToo = false) {
  const int w = d->mbWidth, stride = d->stride;
  const uint8_t* p = d->curY;
  const uint8_t* map = d->errorMap;
  auto use = [&](int n) {
    if (unsureToo && Unweighed(map[n])) return true;
    return decodedOnly ? map[n] == 0 : !Pending(map[n]);
  };
  int s = 0, n = 0;
  if (d->mbX > 0 && use(mb - 1)) s += Sad(p, stride, p - 1, stride), ++n;
  if (d->mbX + 1 < w && use(mb + 1)) s += Sad(p + 15, stride, p + 16, stride), ++n;
  if (d->mbY > 0 && use(mb - w)) s += Sad(p, 1, p - stride, 1), ++n;
  if (mb + w < d->mbCount && use(mb + w)) s += Sad(p + 15 * stride, 1, p + 16 * stride, 1), ++n;
  if (edges) *edges = n;
  return s;
}

// Each sample from the nearest edges of MBs that hold decoded (or refined)
// pictures in the four directions (left, top, right, bottom), gap[k] lost
// MBs away (-1: none). Along each axis the sample lies between its two
// edges: an edge weighs by how far the sample is from the other one over
// the axis' span, and the axis by the inverse of its span. far: an edge one
// MB or more away with none across the axis gives its mean, not its
// samples, which repeated down a stretch of lost MBs streak.
void InterpolateBlock(uint8_t* p, int pitch, int size, const int gap[4], bool far) {
  uint8_t out[16 * 16];
  int g[4];
  for (int k = 0; k < 4; ++k) g[k] = gap[k] > 0 ? gap[k] * size : 0;
  // Sample x, y of the edge in direction k.
  auto at = [&](int k, int x, int y) {
    return k == 0 ? long(y) * pitch - 1 - g[0]
           : k == 1 ? x - long(pitch) * (1 + g[1])
           : k == 2 ? long(y) * pitch + size + g[2]
                    : long(pitch) * (size + g[3]) + x;
  };
  long mean[4] = {-1, -1, -1, -1};
  for (int k = 0; k < 4; ++k) {
    if (!far || gap[k] <= 0 || gap[k ^ 2] >= 0) continue;
    long sum = 0;
    for (int i = 0; i < size; ++i) sum += p[at(k, i, i)];
    mean[k] = (sum + size / 2) / size;
  }
  // The mean of the 8x8 block beside each edge, per half of the edge.
  int blockMean[4][2] = {};
  for (int k = 0; k < 4; ++k)
    for (int h = 0; gap[k] >= 0 && h * 8 < size; ++h) {
      const long row = k == 1 ? -8L - g[1] : k == 3 ? size + g[3] : 8L * h;
      const long col = k == 0 ? -8L - g[0] : k == 2 ? size + g[2] : 8L * h;
      int sum = 0;
      for (int y = 0; y < 8; ++y)
        for (int x = 0; x < 8; ++x) sum += p[(row + y) * pitch + col + x];
      blockMean[k][h] = (sum + 32) / 64;
    }
  for (int y = 0; y < size; ++y)
    for (int x = 0; x < size; ++x) {
      const int dist[4] = {x + 1 + g[0], y + 1 + g[1], size - x + g[2], size - y + g[3]};
      long num = 0, den = 0;
      for (int k = 0; k < 4; ++k) {
        if (gap[k] < 0) continue;
        const long span = dist[k] + dist[k ^ 2];
        const long w = (span - dist[k]) * (1L << 24) / (span * span);
        // Over the second MB from the edge, its sample fades to its block's
        // mean: that far its detail says less than the mean.
        const int fade = dist[k] <= size ? size : dist[k] < 2 * size ? 2 * size - dist[k] : 0;
        const int m = blockMean[k][(k & 1 ? x : y) >> 3], e = p[at(k, x, y)];
        num += w * (mean[k] >= 0 ? mean[k] : m + (e - m) * fade / size), den += w;
      }
      out[y * 16 + x] = den ? static_cast<uint8_t>((num + den / 2) / den) : p[y * pitch + x];
    }
  for (int y = 0; y < size; ++y) std::memcpy(p + y * pitch, out + y * 16, size);
}

// How many lost MBs lie between the current MB and the nearest one in
// direction (dx, dy) that holds a picture; -1 when there is none, -2 when a
// decoded MB yet to be weighed stands in the way (unless unsureHolds: it
// counts as holding its picture).
int Gap(const DecoderInstance* d, int dx, int dy, bool unsureHolds) {
  const int rows = d->mbCount / d->mbWidth;
  int n = 0;
  for (int x = d->mbX + dx, y = d->mbY + dy; x >= 0 && y >= 0 && x < d->mbWidth && y < rows; x += dx, y += dy, ++n) {
    const uint8_t mark = d->errorMap[y * d->mbWidth + x];
    if (!Pending(mark) || (unsureHolds && (AsUnsure(mark) == kUnsure || mark == kShort))) return n;
    if (mark != kFill && mark != kFilled && mark != kGuess && !WholeBlocks(mark)) return -2;
  }
  return -1;
}

// Whether the current MB sees no MB that holds a picture in the four
// directions, and some decoded MB yet to be weighed.
bool SeesOnlyUnweighed(const DecoderInstance* d) {
  constexpr int kSteps[4][2] = {{-1, 0}, {0, -1}, {1, 0}, {0, 1}};
  bool unweighed = false;
  for (const auto& step : kSteps) {
    const int gap = Gap(d, step[0], step[1], false);
    if (gap >= 0) return false;
    unweighed |= gap == -2;
  }
  return unweighed;
}

// Whether above or below, the nearest MB that is not lost is one of a
// packet that ended short, yet to be weighed, and the other way one that
// holds a picture.
bool BetweenUnweighed(const DecoderInstance* d) {
  const int w = d->mbWidth, mb = d->mbY * w + d->mbX;
  for (int dy = -1; dy <= 1; dy += 2) {
    const int unweighed = Gap(d, 0, dy, true);
    if (Gap(d, 0, dy, false) == -2 && unweighed >= 0 && d->errorMap[mb + dy * w * (1 + unweighed)] == kShort &&
        Gap(d, 0, -dy, false) >= 0)
      return true;
  }
  return false;
}

// Returns false when no MB in the four directions holds a picture or is yet
// to be weighed: the MB keeps what it had. fill: a lost MB with no picture
// before it; in a picture of one packet (a libxvid one, no resync markers)
// its decoded MBs, all unsure and weighed only after the fills, are the
// only edges there are, and the lost stretch after the failure runs for
// rows, so it is interpolated far (see InterpolateBlock). Elsewhere the
// lines repeated are right more often (a pan's vertical edges).
bool InterpolateMb(DecoderInstance* d, bool fill = false) {
  const bool onePacket = fill && d->packetFirstMb == 0;
  int gap[4] = {Gap(d, -1, 0, onePacket), Gap(d, 0, -1, onePacket), Gap(d, 1, 0, onePacket), Gap(d, 0, 1, onePacket)};
  // Edges that agree across the MB (the line above with the one below, or
  // the column left with the one right) carry the picture through it alone.
  const uint8_t* p = d->curY;
  const int stride = d->stride;
  const int v = gap[1] >= 0 && gap[3] >= 0
                    ? Sad(p - long(stride) * (1 + 16 * gap[1]), 1, p + long(stride) * 16 * (1 + gap[3]), 1) / 16
                    : -1;
  const int h = gap[0] >= 0 && gap[2] >= 0 ? Sad(p - 1 - 16 * gap[0], stride, p + 16 * (1 + gap[2]), stride) / 16 : -1;
  constexpr int kAgree = 3;  // mean absolute difference
  if (v >= 0 && v < kAgree && (h < 0 || 2 * v < h))
    gap[0] = gap[2] = -1;
  else if (h >= 0 && h < kAgree && (v < 0 || 2 * h < v))
    gap[1] = gap[3] = -1;
  const bool none = gap[0] == -1 && gap[1] == -1 && gap[2] == -1 && gap[3] == -1;
  InterpolateBlock(d->curY, d->stride, 16, gap, onePacket);
  InterpolateBlock(d->curU, d->stride / 2, 8, gap, onePacket);
  InterpolateBlock(d->curV, d->stride / 2, 8, gap, onePacket);
  return !none;
}

inline int Sad16x16(const uint8_t* a, const uint8_t* b, int stride) {
  int s = 0;
  for (int y = 0; y < 16; ++y)
    for (int x = 0; x < 16; ++x) s += std::abs(int(a[y * stride + x]) - int(b[y * stride + x]));
  return s;
}

// An intra picture's losses are filled from within the picture when its
// decoded MBs differ more from the past picture than that picture differs
// from itself one MB row lower (a cut, or fast motion). The MBs of a packet
// that ended short count as decoded: a picture cut off in its first packet
// has no others. Not when the past picture stood still (nine tenths of its
// MBs moved by at most a half sample) and the decoded MBs differ from it by
// no more than the coder's noise: the rows of still bars or stripes repeat,
// and such a picture differs from itself less than from its own coding.
bool SpatialFillLikely(const DecoderInstance* d) {
  const int stride = d->stride;
  long score = 0, differ = 0, decoded = 0;
  for (int mb = 0; mb + d->mbWidth < d->mbCount; ++mb) {
    if (d->errorMap[mb] != 0 && d->errorMap[mb] != kShort) continue;
    if (d->fwdRef->errorMap[mb] == 255) return true;
    const long off = long(mb / d->mbWidth) * 16 * stride + (mb % d->mbWidth) * 16;
    const uint8_t* past = d->fwdRef->pY + off;
    const int sad = Sad16x16(d->cur->pY + off, past, stride);
    score += sad - Sad16x16(past, past + 16 * stride, stride);
    differ += sad;
    ++decoded;
  }
  constexpr long kNoise = 4;  // mean absolute difference a sample
  return score > 0 && (!PastStoodStill(d) || differ > kNoise * 256 * decoded);
}

// A predicted picture whose decoded MBs are mostly intra (a cut, or motion
// too fast to follow) fills its losses from within itself too. An inter MB
// decoded from a concealed part of its reference (marked 1) counts as well:
// after earlier damage most of a picture may be so marked, and its intra MBs
// alone would outvote its inter ones. Not so when no inter MB had a clean
// reference: the vectors then point into guesses only. A not-coded MB counts
// as clean whatever its reference: nothing moved there (a still picture
// after a cut, whose copies it repeats).
bool MostlyIntra(const DecoderInstance* d) {
  int intra = 0, inter = 0, fromConcealed = 0;
  for (int mb = 0; mb < d->mbCount; ++mb) {
    if (d->errorMap[mb] > 1) continue;
    if (IntraMb(d, mb))
      ++intra;
    else
      ++(d->errorMap[mb] && d->mbTypeMap[mb] != MB_NOT_CODED ? fromConcealed : inter);
  }
  return intra > inter + (inter ? fromConcealed : 0);
}

// The current MB's picture to (or back from) 384 bytes: luma, then U and V.
void KeepMb(DecoderInstance* d, uint8_t* buf, bool restore) {
  const int stride = d->stride, cs = stride / 2;
  uint8_t* planes[3] = {d->curY, d->curU, d->curV};
  for (int p = 0, at = 0; p < 3; ++p) {
    const int size = p ? 8 : 16, pitch = p ? cs : stride;
    for (int y = 0; y < size; ++y, at += size) {
      uint8_t* row = planes[p] + y * pitch;
      if (restore)
        std::memcpy(row, buf + at, size);
      else
        std::memcpy(buf + at, row, size);
    }
  }
}

// The first `blocks` blocks of the current MB back from a KeepMb copy.
void RestoreBlocks(DecoderInstance* d, const uint8_t* buf, int blocks) {
  for (int b = 0; b < blocks && b < 4; ++b)
    for (int y = 0; y < 8; ++y)
      std::memcpy(d->curY + (8 * (b >> 1) + y) * d->stride + 8 * (b & 1), buf + (8 * (b >> 1) + y) * 16 + 8 * (b & 1), 8);
  for (int y = 0; blocks > 4 && y < 8; ++y) std::memcpy(d->curU + y * (d->stride / 2), buf + 256 + 8 * y, 8);
}

void CopyReferenceMb(DecoderInstance* d) {
  const int stride = d->stride, cs = stride / 2;
  CopyBlock16x16(d->curY, d->refY, stride, stride);
  CopyBlock8x8(d->curU, d->refU, cs, cs);
  CopyBlock8x8(d->curV, d->refV, cs, cs);
}

// Truncating (num * v) / den, as direct mode scales a co-located vector.
inline int16_t Scale(int num, int v, int den) {
  return den ? static_cast<int16_t>(int64_t(num) * v / den) : 0;
}

// Vectors this close (the sum of their absolute differences) move alike.
constexpr int kNear = 2;

// A past anchor's vector scaled to this picture's distance from its
// reference. Spans far apart come from damaged time stamps, not from
// B-VOPs: the vector stays as it was.
DecMv ScaledPast(const DecoderInstance* d, DecMv v) {
  const int a = d->curSpan, b = d->pastSpan;
  if (a <= 0 || b <= 0 || a > 8 * b || b > 8 * a) return v;
  return DecMv{Scale(a, v.x, b), Scale(a, v.y, b)};
}

// How the motion changed since the past anchor, from the inter MBs decoded
// in this picture that moved then (a zero past vector: a still or flat
// part, or an intra MB): the median change of their vectors. None unless
// a fifth of them changed alike (a zoom's or garbage's changes scatter)
// and the changed vectors predict their pictures better by a mean of
// kGain a sample (in flat parts any vector does).
DecMv MotionChange(DecoderInstance* d) {
  std::vector<int> dx, dy, mbs;
  for (int mb = 0; mb < d->mbCount; ++mb) {
    const DecMv past = d->pastMvMap[4 * mb];
    if (d->errorMap[mb] != 0 || IntraMb(d, mb) || (past.x == 0 && past.y == 0)) continue;
    const DecMv was = ScaledPast(d, past), now = d->blockMvMap[4 * mb];
    dx.push_back(now.x - was.x);
    dy.push_back(now.y - was.y);
    mbs.push_back(mb);
  }
  const DecMv none{0, 0};
  if (mbs.empty()) return none;
  auto median = [](std::vector<int> v) {
    std::nth_element(v.begin(), v.begin() + long(v.size() / 2), v.end());
    return static_cast<int16_t>(v[v.size() / 2]);
  };
  const DecMv change{median(dx), median(dy)};
  size_t alike = 0;
  for (size_t i = 0; i < mbs.size(); ++i) alike += std::abs(dx[i] - change.x) + std::abs(dy[i] - change.y) <= kNear;
  if ((change.x == 0 && change.y == 0) || 5 * alike < mbs.size()) return none;
  long gain = 0;
  uint8_t kept[384];
  for (const int mb : mbs) {
    SeekMacroblock(d, mb);
    KeepMb(d, kept, false);
    const DecMv was = ScaledPast(d, d->pastMvMap[4 * mb]);
    for (int k = 0; k < 2; ++k) {
      const DecMv v{int16_t(was.x + k * change.x), int16_t(was.y + k * change.y)};
      PredictFrameMb(d, d->fwdRef, &v, 1, false);
      for (int y = 0; y < 16; ++y) gain += (k ? -1 : 1) * Sad(d->curY + y * d->stride, 1, kept + 16 * y, 1);
    }
    KeepMb(d, kept, true);
  }
  constexpr long kGain = 1;
  return gain > kGain * 256 * long(mbs.size()) ? change : none;
}

// How far the motion stood still before the damage: 0 not known; 1 zero
// past vectors mean still motion: they do after a predicted anchor, while an
// intra one's say nothing, and then this picture's decoded MBs tell, when a
// quarter of it or more decoded and most of those moved by at most a half
// sample; 2 the picture stands still: a quarter of it or more decoded, three
// quarters of that not coded and most of the coded rest moved by at most a
// half sample. Its past vectors are then the coder's small refinements, not
// motion that holds. So it stands still, too, when none of the inter MBs
// decoded clean moved and a row's worth of them stood still (a picture cut
// short early): a lost MB's stale past vector or a guessed neighbour's,
// half-pel often, only smooths it. The not-coded MBs of damaged packets
// count as standing still too where the past anchor moved nowhere by more
// than a half sample (after an intra one, whose vectors say nothing, where
// most coded MBs decoded moved by at most that): a picture of one packet
// (libxvid's) has no MB decoded clean, and garbage seldom reads a skip.
// kStillUnchecked: it stands still, and no MB of it decoded clean.
constexpr int kStillUnchecked = 3;
int StillBefore(const DecoderInstance* d) {
  int decoded = 0, small = 0, notCoded = 0, coded = 0, codedSmall = 0, resting = 0, skips = 0;
  bool moved = false, pastMoved = false, clean = false;
  for (int k = 0; k < 4 * d->mbCount; ++k)
    pastMoved |= std::abs(d->pastMvMap[k].x) > 1 || std::abs(d->pastMvMap[k].y) > 1;
  for (int mb = 0; mb < d->mbCount; ++mb) {
    const uint8_t mark = d->errorMap[mb];
    if (mark == kGuess || mark == kFill || WholeBlocks(mark)) continue;
    const DecMv* v = d->blockMvMap + 4 * mb;
    const int type = d->mbTypeMap[mb];
    const bool intra = IntraMb(d, mb);
    const bool near = Small(*v);
    ++decoded;
    small += !intra && near;
    notCoded += type == MB_NOT_CODED;
    if (type == MB_INTER || type == MB_INTER_Q || type == MB_INTER4V) ++coded, codedSmall += near;
    clean |= mark == 0;
    if (intra) continue;
    if (mark == 0) {
      for (int k = 0; k < 4; ++k) moved |= v[k].x != 0 || v[k].y != 0;
      ++resting;
    } else if (type == MB_NOT_CODED && (AsUnsure(mark) == kUnsure || mark == kShort)) {
      ++skips;
    }
  }
  const bool pastPredicted = PastPredicted(d);
  if (!pastMoved && (pastPredicted || 2 * codedSmall >= coded)) resting += skips;
  const int standsStill = clean ? 2 : kStillUnchecked;
  if (!moved && resting >= d->mbWidth) return standsStill;
  if (4 * decoded < d->mbCount) return pastPredicted ? 1 : 0;
  if (4 * notCoded > 3 * decoded && 2 * codedSmall >= coded) return standsStill;
  return pastPredicted || 2 * small > decoded ? 1 : 0;
}

// An MPEG-4 picture that stands still (see StillBefore); H.263 pictures,
// whose GOBs check nothing, have rules of their own there.
inline bool StandsStill(const DecoderInstance* d, int stillBefore) {
  return stillBefore >= 2 && !d->bShortHeader;
}

// Whether `f` holds for every MB of the picture in the 3x3 block around mb.
template <class F>
bool AllAround(const DecoderInstance* d, int mb, F f) {
  const int w = d->mbWidth, x = mb % w;
  for (int n = mb - w; n <= mb + w; n += w)
    for (int m = n - (x > 0); m <= n + (x + 1 < w); ++m)
      if (m >= 0 && m < d->mbCount && !f(m)) return false;
  return true;
}

// Whether the past anchor did not move at the MB nor around it; when that
// was a predicted picture (StillAround), a still part of the picture, where
// a vector is more likely garbage than motion.
bool PastStillAround(const DecoderInstance* d, int mb) {
  return AllAround(d, mb, [d](int m) { return d->pastMvMap[4 * m].x == 0 && d->pastMvMap[4 * m].y == 0; });
}

bool StillAround(const DecoderInstance* d, int mb) {
  return PastPredicted(d) && PastStillAround(d, mb);
}

// Whether the MB lies in a still part: the picture stands still, or zero
// past vectors say so and none moved around it.
bool StillPart(const DecoderInstance* d, int mb, int stillBefore) {
  return stillBefore >= 2 || (stillBefore == 1 && PastStillAround(d, mb));
}

// A coded inter MB of a damaged packet in a still part of a predicted
// picture around which no MB decoded whole in this picture moved (none is
// coded inter) and some are not coded. Garbage shows so (a vector or a
// residual from codes out of step), and a shifted patch of a still picture
// may join its neighbours nearly as well as a copy and spread to the lost
// MBs beside. In an MPEG-4 picture that stands still every part is still,
// whatever the past vectors say: a refinement the coder made there, or
// garbage kept in the picture before. (In an H.263 picture the MBs of a
// moving part read as coded there gave way too.) The MBs from `end` on are
// not decoded yet (lost). The coded MBs of a damaged packet from peersFrom
// on in a still part count as unmoved around the MB: garbage reads coded
// MBs side by side, and each kept the other.
bool CodedInStill(const DecoderInstance* d, int mb, int stillBefore, int end, int peersFrom = -1) {
  if (d->mbTypeMap[mb] == MB_NOT_CODED || IntraMb(d, mb) || (!StandsStill(d, stillBefore) && !StillAround(d, mb)))
    return false;
  int notCoded = 0;
  const bool noneMoved = AllAround(d, mb, [&](int m) {
    const uint8_t mark = AsUnsure(d->errorMap[m]);
    if (m == mb || m >= end || (mark > 1 && !Unweighed(mark)))
      return true;  // lost
    if (peersFrom >= 0 && m >= peersFrom && mark <= 1 && d->mbTypeMap[m] != MB_NOT_CODED && !IntraMb(d, m) &&
        StillAround(d, m))
      return true;  // a peer
    notCoded += d->mbTypeMap[m] == MB_NOT_CODED;
    return mark > 1 || d->mbTypeMap[m] == MB_NOT_CODED || IntraMb(d, m);
  });
  return noneMoved && notCoded > 0;
}

// A coded MB in a still part of a picture in packets cut short (its last
// packet's codes failed just before the data's end) read before the cut,
// that differs from the past picture's by less than a mean of one a
// sample: the coder's refinement, not garbage, whose codes shift the
// picture or step it further. (A picture of one packet, libxvid's, and a
// partitioned one: noise there runs to the end as well.)
bool RefinedBeforeCut(DecoderInstance* d, int mb) {
  if (!d->cutAtEnd || d->packetFirstMb == 0 || mb < d->packetFirstMb) return false;
  SeekMacroblock(d, mb);
  return Sad16x16(d->curY, d->refY, d->stride) < 256;
}

// An MB of a P- or S-VOP: of the vectors of its eight neighbours (and
// none), the one whose prediction joins its neighbours best; returns that
// mismatch. lost: the MB holds nothing of its own; the edges to MBs decoded
// in this picture weigh six times those to concealed ones, whose guesses may
// have brought in a wrong picture that the wrong vector continues, and a
// concealed corner's vector, a guess that no edge of the MB joins, is left out.
// mostLost: most of the picture is lost, and its few decoded MBs tell little
// of the motion elsewhere; a half-pel vector that only guessed neighbours
// carry must then join the edges half again as well as the others. Its
// prediction is smoothed, and smoothed guesses join one another better than
// sharp ones: a few MBs' vector had spread so over a whole picture that
// barely moved. stillBefore: see StillBefore.
int GuessInterMb(DecoderInstance* d, int mb, bool lost = false, bool mostLost = false, int stillBefore = 0) {
  const int w = d->mbWidth;
  const uint8_t* map = d->errorMap;
  // None, its own, its eight neighbours' and four held in line (below).
  constexpr int kCandidates = 14;
  DecMv cand[kCandidates];
  bool guessOnly[kCandidates] = {};
  int n = 0;
  // The candidate's index, or n when it is a new one.
  auto find = [&](DecMv v) {
    int i = 0;
    while (i < n && !Same(cand[i], v)) ++i;
    return i;
  };
  cand[n++] = DecMv{0, 0};
  cand[n++] = d->blockMvMap[4 * mb];  // as last decoded here, in this picture or before
  const bool left = d->mbX > 0, top = d->mbY > 0, right = d->mbX + 1 < w, bottom = mb + w < d->mbCount;
  // The corners' first: on a tie the side neighbours' vectors win.
  const int nb[8] = {left && top ? mb - w - 1 : -1,    right && top ? mb - w + 1 : -1,
                     left && bottom ? mb + w - 1 : -1, right && bottom ? mb + w + 1 : -1,
                     left ? mb - 1 : -1,               top ? mb - w : -1,
                     right ? mb + 1 : -1,              bottom ? mb + w : -1};
  const int block[8] = {3, 2, 1, 0, 1, 2, 0, 0};  // the neighbour's vector nearest this MB
  for (int k = 0; k < 8; ++k) {
    if (nb[k] < 0 || Pending(map[nb[k]]) || map[nb[k]] == 255 || (lost && k < 4 && map[nb[k]] != 0)) continue;
    const DecMv v = d->blockMvMap[4 * nb[k] + block[k]];
    const bool guess = map[nb[k]] != 0 && map[nb[k]] != kKept;
    const int i = find(v);
    if (i == n)
      cand[n++] = v, guessOnly[i] = guess;
    else
      guessOnly[i] &= guess;
  }
  // With no side neighbour decoded in this picture the edges hold only
  // other guesses, and a real edge of the picture along the MB's border
  // draws them to a wrong vector: the MB keeps the vector it last had, the
  // motion there in the picture before. So it does when every side
  // neighbour decoded in this picture moves about as it did (the motion
  // held); otherwise the motion changed there and the edges choose. Not so
  // in a picture that stands still: its past vector is no motion. A past
  // vector of none is kept only after a picture that stood still almost
  // everywhere (elsewhere it may be an intra MB's, which says nothing): the
  // guesses around carry the coder's small vectors of flat parts, which
  // smooth ramps' edges hardly tell from none. A lost MB keeps none, too,
  // where the past anchor had it, and every MB of its row or of its column,
  // inter without motion (see LineStoodStill), whatever its other
  // neighbours do: a still part beside a moving one (a still row under a
  // moving band), whose motion the guesses and the edges would draw it to.
  bool agrees = true, repeated = false;
  for (int k = 4; k < 8; ++k) {
    if (nb[k] < 0 || (map[nb[k]] != 0 && map[nb[k]] != kKept)) continue;
    const DecMv v = d->blockMvMap[4 * nb[k] + block[k]];
    agrees &= std::abs(v.x - cand[1].x) + std::abs(v.y - cand[1].y) <= kNear;
    repeated |= Same(v, cand[1]);
  }
  const bool ownMoved = cand[1].x != 0 || cand[1].y != 0;
  const bool keepOwn =
      ((agrees && (ownMoved || PastStoodStill(d))) || (lost && !ownMoved && LineStoodStill(d, mb))) && stillBefore < 2;
  DecMv best = cand[0];
  long bestScore = -1, bestExact = -1;
  bool bestLeveled = false;
  int bestMismatch = 0;
  // On a tie the later candidate wins: the edges cannot tell them apart,
  // and a neighbour's vector is likelier than none or the MB's stale one.
  // Not in an H.263 picture: its GOBs check nothing but their codes, so
  // the MBs decoded around hold vectors read from garbage more often, and
  // on a still picture a shifted copy of vertical or flat parts ties with
  // none.
  const bool laterWins = !d->bShortHeader;
  // There too an MB that did not move before (its vector none) stays still
  // unless a vector joins the edges kStill times better: still parts border
  // moving ones whose vectors join across the edge as well, and its codes
  // kept it where it was.
  constexpr long kStill = 8;
  const bool stayed = d->bShortHeader && cand[1].x == 0 && cand[1].y == 0;
  // After an intra picture the MB's vector of none says nothing: a vector
  // that a side neighbour decoded in this picture shares with the MB decoded
  // beyond it in line held over both and likely holds on into this MB (the
  // coder gives a flat or ramped part's columns one small vector each), so
  // it stands level with none.
  // So does a lost MB's whose side neighbour is lost too: the two MBs in
  // line beyond it, decoded, hold the vector over the gap (the MBs of a
  // row lost at the picture's foot have no other).
  bool inLine[kCandidates] = {};
  const int rows = d->mbCount / w;
  for (int k = 4; stayed && !PastPredicted(d) && k < 8; ++k) {
    const int dx = (k == 6) - (k == 4), dy = (k == 7) - (k == 5);
    const int skip = lost && nb[k] >= 0 && map[nb[k]] != 0 ? 1 : 0;
    const int x = d->mbX + (1 + skip) * dx, y = d->mbY + (1 + skip) * dy;
    if (nb[k] < 0 || x + dx < 0 || x + dx >= w || y + dy < 0 || y + dy >= rows) continue;
    const int at = y * w + x, beyond = at + dy * w + dx;
    if (map[at] != 0 || map[beyond] != 0) continue;
    const DecMv v = d->blockMvMap[4 * at + block[k]], u = d->blockMvMap[4 * beyond + block[k]];
    if (!Same(v, u)) continue;
    const int i = find(v);
    if (i == n) cand[n++] = v;
    inLine[i] |= i >= 2;
  }
  auto tryMv = [&](int i, bool winsTie) {
    DecMv v = cand[i];
    PredictFrameMb(d, d->fwdRef, &v, 1, false);
    constexpr long kDecodedWeight = 6;
    const int mismatch = EdgeMismatch(d, mb);
    long score = mismatch + (lost ? (kDecodedWeight - 1) * EdgeMismatch(d, mb, true) : 0);
    if (mostLost && guessOnly[i] && ((v.x | v.y) & 1)) score = score * 3 / 2;
    // Two vectors so leveled that tie after the division: the one that
    // joins the edges better wins.
    const bool leveled = (i == 0 && stayed) || inLine[i];
    const long exact = score;
    if (leveled) score /= kStill;
    if (leveled && bestLeveled && score == bestScore && exact != bestExact) winsTie = exact < bestExact;
    if (bestScore < 0 || score < bestScore || (winsTie && score == bestScore))
      best = v, bestScore = score, bestMismatch = mismatch, bestExact = exact, bestLeveled = leveled;
  };
  // Only vectors the picture used: a search around them fits the edges'
  // few samples rather than the MB and so loses more than it wins.
  // Where the motion stood still around the MB (in a still picture, or
  // where its past vectors are zero), no vector beats none on a tie: a
  // still picture's wrong vectors come from garbage, and the guesses carry
  // them on.
  const bool still = StillPart(d, mb, stillBefore);
  // In an MPEG-4 picture that stands still only the vectors of MBs decoded
  // around are tried besides none. The MB's own is the coder's refinement
  // of a flat or still part in the picture before, arbitrary from picture
  // to picture, or garbage its packet read before the damage showed, and
  // the other guesses carry such vectors on along an edge that draws them;
  // unless a side neighbour decoded in this picture has the very same (the
  // coder refines that part alike in every picture). Not in an H.263
  // picture: its still parts keep none on a tie already (see kStill), and
  // leaving the vectors out there cost pictures cut short.
  const bool standsStill = StandsStill(d, stillBefore);
  const int own = ownMoved ? 1 : 0;
  // A lost MB of a picture that stands still with no MB decoded clean (one
  // packet, libxvid's, damaged) takes none: the vectors around are
  // refinements or garbage, which join still edges better only by smoothing
  // them. (An H.263 picture has its own rule, above.)
  if (lost && standsStill && stillBefore == kStillUnchecked) n = 1;
  for (int i = still ? 1 : 0; i < n; ++i)
    if ((i != 1 || ownMoved) && (!keepOwn || i == own) &&
        (!standsStill || (i == 1 ? repeated : !guessOnly[i])))
      tryMv(i, laterWins);
  if (still && (!keepOwn || own == 0)) tryMv(0, true);
  PredictFrameMb(d, d->fwdRef, &best, 1, false);
  DecMv* mv = d->blockMvMap + 4 * mb;
  mv[0] = mv[1] = mv[2] = mv[3] = best;
  return bestMismatch;
}

// A decoded MB of an I- or P-VOP packet whose partitions checked, from
// them alone: its DCs (intra) or its prediction without the residual.
void RebuildFromPartitions(DecoderInstance* d) {
  const int type = *d->mbTypeCursor;
  if (d->vol->vop_coding_type == VOP_I || type == MB_INTRA || type == MB_INTRA_Q) {
    const int16_t* luma = d->lumaDcCursor;
    const int16_t dc[6] = {luma[0], luma[1], luma[d->blockStride], luma[d->blockStride + 1], *d->cbDcCursor,
                           *d->crDcCursor};
    for (int b = 0; b < 6; ++b) {
      std::memset(d->blockBuffer + 64 * b, 0, 64 * sizeof(int16_t));
      d->blockBuffer[64 * b] = dc[b];
      d->blockPattern[b] = 0;
    }
    PutIntraMacroblock(d, 0);
  } else if (type == MB_NOT_CODED) {
    CopyColocatedMb(d, d->fwdRef);
  } else {
    PredictFrameMb(d, d->fwdRef, d->blockMvCursor, type == MB_INTER4V ? 4 : 1, false);
  }
}

// An MB of a B-VOP: direct mode without a vector difference, from the
// co-located vectors of the future anchor.
void GuessBMb(DecoderInstance* d, int mb) {
  const DecMv* col = d->blockMvMap + 4 * mb;
  const int count = d->mbTypeMap[mb] == MB_INTER4V ? 4 : 1;
  DecMv fwd[4], bwd[4];
  for (int k = 0; k < count; ++k) {
    fwd[k] = DecMv{Scale(d->trb, col[k].x, d->trd), Scale(d->trb, col[k].y, d->trd)};
    bwd[k] = DecMv{Scale(d->trb - d->trd, col[k].x, d->trd), Scale(d->trb - d->trd, col[k].y, d->trd)};
  }
  PredictFrameMb(d, d->fwdRef, fwd, count, false);
  PredictFrameMb(d, d->bwdRef, bwd, count, true);
}

// Codes that run on in step from damage (in a picture of one packet, with
// no header to fail at) decode garbage for rows before one fails, and the
// tail rule weighs only the last of them against the MBs concealed below.
// The garbage's first row steps against the row above, which the guess
// (the past picture, or direct mode) joins: the row of MBs from `from` to
// `to` whose tops step most beyond twice the guesses', by a mean of
// kExcess a sample, is where it began; `to` when none does. noPast: an
// intra picture with nothing before it, whose guess steps across the top as
// the picture does a line higher; only the last row's length of MBs is
// searched, as a real border higher up steps as much.
int GarbageStart(DecoderInstance* d, int from, int to, bool noPast = false) {
  const int w = d->mbWidth, stride = d->stride;
  if (noPast && from < to - w) from = to - w;
  std::vector<long> excess(size_t(to - from), 0);
  uint8_t kept[384];
  for (int mb = from < w ? w : from; mb < to; ++mb) {
    SeekMacroblock(d, mb);
    const int top = Sad(d->curY, 1, d->curY - stride, 1);
    if (noPast) {
      excess[size_t(mb - from)] = top - 2L * Sad(d->curY - stride, 1, d->curY - 2 * stride, 1);
      continue;
    }
    KeepMb(d, kept, false);
    if (d->vol->vop_coding_type == VOP_B)
      GuessBMb(d, mb);
    else
      CopyReferenceMb(d);
    excess[size_t(mb - from)] = top - 2L * Sad(d->curY, 1, d->curY - stride, 1);
    KeepMb(d, kept, true);
  }
  constexpr int kExcess = 2;
  long row = 0, best = long(kExcess) * 16 * w;
  int start = to;
  for (int mb = to - 1; mb >= from; --mb) {
    row += excess[size_t(mb - from)] - (mb + w < to ? excess[size_t(mb + w - from)] : 0);
    if (row > best) best = row, start = mb;
  }
  return start;
}

// The lost MBs of a predicted picture guessed from the MBs that hold a
// picture outward: in raster order one with no neighbour guessed or decoded
// yet fell back on none or its stale vector. Two rings out, the rest in
// raster order: guesses carried further fit worse than those that the
// second pass corrects from the unsure MBs, weighed by then.
void GuessOutward(DecoderInstance* d, bool mostLost, int stillBefore) {
  const int w = d->mbWidth;
  uint8_t* map = d->errorMap;
  auto held = [&](int n) { return !Pending(map[n]); };
  for (int ring = 0; ring < 3; ++ring) {
    for (int mb = 0; mb < d->mbCount; ++mb) {
      const int x = mb % w;
      if (map[mb] == kGuess && (ring == 2 || (x > 0 && held(mb - 1)) || (x + 1 < w && held(mb + 1)) ||
                                (mb >= w && held(mb - w)) || (mb + w < d->mbCount && held(mb + w))))
        map[mb] = kRing;
    }
    for (int mb = 0; mb < d->mbCount; ++mb) {
      if (map[mb] != kRing) continue;
      SeekMacroblock(d, mb);
      GuessInterMb(d, mb, true, mostLost, stillBefore);
      map[mb] = kGuessed;
    }
  }
}

}  // namespace

void ConcealLostMacroblocks(DecoderInstance* d, int targetMb) {
  if (targetMb > d->mbCount) targetMb = d->mbCount;
  if (!d->cur || !d->fwdRef) return;
  const int stride = d->stride, cs = stride / 2;
  const bool bVop = d->vol->vop_coding_type == VOP_B && !d->bShortHeader;
  const uint8_t qp = static_cast<uint8_t>(d->vol->vop_quant);
  while (d->mbNum < targetMb) {
    // A copy of the reference is refined when the picture is done (kGuess),
    // an MB without one is filled from its neighbours then (kFill).
    uint8_t mark = kFill;
    if (WholeBlocks(*d->errorMapCursor)) {
      mark = *d->errorMapCursor;
    } else if (*d->errorMapCursor < 255) {
      CopyReferenceMb(d);
      mark = kGuess;
    } else if (d->mbY > 0) {
      RepeatAbove(d->curY, stride, 16);
      RepeatAbove(d->curU, cs, 8);
      RepeatAbove(d->curV, cs, 8);
    } else if (d->mbX > 0) {
      RepeatLeft(d->curY, stride, 16);
      RepeatLeft(d->curU, cs, 8);
      RepeatLeft(d->curV, cs, 8);
    } else {
      FillGrey(d);
    }
    *d->curQpCursor = qp;
    *d->errorMapCursor = mark;
    // A B-VOP is no reference: its losses leave the future reference's MB
    // types and vectors (which its direct mode and skips read) alone. A lost
    // MB of an anchor counts as coded without motion: the B-VOPs after it
    // read bits for it, as they do for most MBs.
    if (!bVop) {
      *d->mbTypeCursor = MB_INTER;
      // A copy keeps the MB's last vectors as a candidate for the refinement,
      // scaled to this picture's distance from its reference.
      DecMv* mv = d->blockMvCursor;
      // In a still part, none rather than a vector this picture's packet
      // decoded before its damage showed: garbage there, more likely than
      // motion. So after a picture that stood still almost everywhere, where
      // a past vector of a half sample at most was the coder's refinement.
      const bool still = mark == kGuess && d->vol->vop_coding_type != VOP_I &&
                         (StillAround(d, d->mbNum) || (PastStoodStill(d) && Small(d->pastMvMap[4 * d->mbNum])));
      if (mark != kGuess || still) std::memset(mv, 0, 4 * sizeof(DecMv));
      for (int k = 0; mark == kGuess && d->vol->vop_coding_type != VOP_I && k < 4; ++k) mv[k] = ScaledPast(d, mv[k]);
      *d->fieldSelectCursor = -1;
    }
    NextMacroblock(d);
  }
}

void KeepWholeBlocks(DecoderInstance* d, int blocks) {
  if (blocks <= 0 || blocks > 5) return;
  SeekMacroblock(d, d->mbNum);
  const int stride = d->stride;
  for (int b = 0; b < blocks && b < 4; ++b)
    IdctPut(d->curY + 8 * (b >> 1) * stride + 8 * (b & 1), d->blockBuffer + 64 * b, stride, d->blockPattern[b]);
  if (blocks > 4) IdctPut(d->curU, d->blockBuffer + 256, stride / 2, d->blockPattern[4]);
  *d->errorMapCursor = static_cast<uint8_t>(kWhole + blocks);
}

void MarkSuspect(DecoderInstance* d, int from, int to, bool whole) {
  if (to <= from) return;
  if (whole) {
    std::memset(d->errorMap + from, kShort, size_t(to - from));
    return;
  }
  // Only MBs whose motion or DC partition checked are more than unsure.
  int checked = d->vol->data_partitioned ? d->packetPartsEnd : from;
  checked = checked < from ? from : checked > to ? to : checked;
  std::memset(d->errorMap + from, kSuspect, size_t(checked - from));
  std::memset(d->errorMap + checked, kUnsure, size_t(to - checked));
  const int type = d->vol->vop_coding_type;
  if ((type == VOP_P || type == VOP_S) && d->packetSpareBits >= 0 && 2 * d->packetSpareBits > d->packetBits)
    for (int mb = checked; mb < to; ++mb)
      if (IntraMb(d, mb)) d->errorMap[mb] = kStray;
}

// Codes that ran out at the data's end were cut there, or ran over damage
// before it (noise read as codes that ate more bits than were coded there,
// or a cut stretch) and on in step up to the end, which came too early.
// Of what they decoded, a coded MB in a still part is the likeliest
// garbage, and a copy there costs nothing: it is weighed as unsure. When
// the failing MB had nothing left but a byte's stuffing, the codes read
// the picture's data whole yet fell short of its MBs: out of place, so is
// any coded MB in a still part, moved around or not.
void MarkCodedInStill(DecoderInstance* d, int from, int to, bool all) {
  if (d->vol->vop_coding_type == VOP_I) return;
  std::vector<int> garbage;
  for (int mb = from; mb < to; ++mb) {
    // Decoded: marked 0, or 1 where its reference was concealed.
    const bool coded = d->mbTypeMap[mb] != MB_NOT_CODED && !IntraMb(d, mb);
    if (d->errorMap[mb] <= 1 && (all ? coded && StillAround(d, mb) : CodedInStill(d, mb, 0, to, from)))
      garbage.push_back(mb);
  }
  // Marked once all are told: a neighbour marked unsure counts as unmoved.
  for (const int mb : garbage) d->errorMap[mb] = kUnsure;
}

void RefineConcealment(DecoderInstance* d) {
  if (!d->cur || !d->errorMap || d->mbCount <= 0) return;
  // Nothing pending (decoded, concealed for good, or no picture): a picture
  // decoded whole costs one look at its map.
  if (std::all_of(d->errorMap, d->errorMap + d->mbCount, [](uint8_t m) { return m <= 1 || m == 255; })) return;
  const int type = d->vol->vop_coding_type;
  const bool inter = d->bShortHeader ? type != VOP_I : (type == VOP_P || type == VOP_S);
  const bool bVop = !d->bShortHeader && type == VOP_B;
  // Whether losses are filled from within the picture (an intra picture
  // weighed against its reference, a predicted one by its MB types) costs a
  // pass over the whole picture, so it is asked only once a damaged MB needs it.
  int spatialLikely = -1;
  auto spatial = [&] {
    if (spatialLikely < 0) spatialLikely = !bVop && (inter ? MostlyIntra(d) : SpatialFillLikely(d));
    return spatialLikely == 1;
  };
  // Lost MBs to be guessed as those of a predicted picture: from the MBs
  // that hold a picture outward, after the other fills.
  const long lost = inter && !bVop ? std::count(d->errorMap, d->errorMap + d->mbCount, kGuess) : 0;
  const bool outward = lost && !spatial();
  // A lost MB that moved in the past anchor moves on as the decoded MBs
  // around did: its past vector plus the motion's change.
  const DecMv change = lost ? MotionChange(d) : DecMv{0, 0};
  for (int mb = 0; (change.x || change.y) && mb < d->mbCount; ++mb) {
    DecMv* mv = d->blockMvMap + 4 * mb;
    if (d->errorMap[mb] != kGuess || (mv->x == 0 && mv->y == 0)) continue;
    for (int k = 0; k < 4; ++k) mv[k] = DecMv{int16_t(mv[k].x + change.x), int16_t(mv[k].y + change.y)};
  }
  // An intra picture's fills wait for its decoded MBs to be weighed when
  // some lost MB sees none but those (the rows below a cut, under the
  // unsure MBs of the packet cut): filled before, such an MB stayed a copy
  // of the past picture; filled after the others, it reached past the
  // weighed MBs above it to their fills beside.
  int late = -1;
  auto fillLate = [&] {
    for (int mb = 0; late < 0 && mb < d->mbCount; ++mb)
      if (d->errorMap[mb] == kGuess) {
        SeekMacroblock(d, mb);
        if (SeesOnlyUnweighed(d)) late = 1;
      }
    if (late < 0) late = 0;
    return late == 1;
  };
  // Four fifths or more of a predicted picture lost (see GuessInterMb).
  const bool mostLost = lost && 5 * lost >= 4 * long(d->mbCount);
  const int stillBefore = inter && !bVop ? StillBefore(d) : 0;
  // An intra picture filled from the past one that stood still: the copy
  // matches it but for the coder's noise.
  const bool pastStill = !inter && !bVop && d->fwdRef != d->cur && PastStoodStill(d);
  // A B-VOP between anchors that stood still (the future one predicted,
  // its vectors those the B-VOP's direct mode reads): the guess is a copy
  // but for the coder's noise.
  const bool betweenStill = bVop && (d->bwdRef->codingType == VOP_P || d->bwdRef->codingType == VOP_S) &&
                            PastStoodStill(d) && StoodStill(d, d->blockMvMap);
  // There, and in a picture that stands still, the copy is near exact: a
  // decoded MB of a damaged packet that differs from it by a mean of
  // kOwnStep a sample is garbage, however well it joins its neighbours.
  const bool copyTells = stillBefore >= 2 || (pastStill && !spatial()) || betweenStill;
  constexpr int kOwnStep = 4;  // mean absolute step across an edge
  // A picture that stands still moved nowhere: its lost MBs' past vectors,
  // refinements that joined the edges better by smoothing, are no guesses.
  // (In an H.263 picture an MB that did not move before stays still by a
  // rule of its own, which reads them.)
  for (int mb = 0; StandsStill(d, stillBefore) && mb < d->mbCount; ++mb)
    if (d->errorMap[mb] == kGuess) std::memset(d->blockMvMap + 4 * mb, 0, 4 * sizeof(DecMv));
  // An intra picture with no past one whose data ran out (no MB decoded
  // after its packet that ended short): the codes may have run on in step
  // from damage to the end, and the garbage's first row steps against the
  // row above. Lost from there, it is filled with the rest: filled from it,
  // the rows below repeated the garbage.
  if (type == VOP_I && (d->fwdRef == d->cur || d->fwdRef->errorMap[0] == 255)) {
    int end = d->mbCount;
    auto lostOrFailed = [](uint8_t m) { return m == kFill || WholeBlocks(m) || AsUnsure(m) == kUnsure; };
    while (end > 0 && lostOrFailed(d->errorMap[end - 1])) --end;
    int from = end;
    while (from > 0 && d->errorMap[from - 1] == kShort) --from;
    if (from < end && end < d->mbCount)
      std::fill(d->errorMap + GarbageStart(d, from, end, true), d->errorMap + end, kFill);
  }
  // Told before the weighing changes the marks it reads. A short packet of
  // a partitioned picture checked its partitions and its texture's end:
  // what it lacks is a packet lost after it, and its coded MBs are the
  // coder's.
  std::vector<bool> codedInStill(size_t(d->mbCount), false);
  for (int mb = 0; inter && !bVop && mb < d->mbCount; ++mb) {
    const uint8_t mark = AsUnsure(d->errorMap[mb]);
    const bool shortUnchecked = mark == kShort && !d->vol->data_partitioned;
    codedInStill[size_t(mb)] = (mark == kUnsure || shortUnchecked || WholeBlocks(mark)) &&
                               CodedInStill(d, mb, stillBefore, d->mbCount) && !RefinedBeforeCut(d, mb);
  }
  for (int mb = 0; mb < d->mbCount; ++mb) {
    if (const int whole = WholeBlocks(d->errorMap[mb])) {
      // The kept blocks stay unless they step far from the decoded MBs
      // around and the guess joins those much better: a stretch cut from
      // the packet's middle leaves blocks decoded from other bits. With no
      // MB around decoded clean (a picture of one packet, libxvid's), the
      // MBs of the damaged packet tell: codes that ran on from noise to the
      // end of the data read garbage blocks as well.
      SeekMacroblock(d, mb);
      uint8_t kept[384], guess[384];
      KeepMb(d, kept, false);
      if (d->fwdRef == d->cur || d->fwdRef->errorMap[mb] == 255 || spatial()) {
        InterpolateMb(d);
      } else {
        CopyReferenceMb(d);
        if (inter) GuessInterMb(d, mb, false, false, stillBefore);
      }
      int edges = 0;
      int guessed = EdgeMismatch(d, mb, true, &edges);
      const bool unsureToo = edges == 0;
      if (unsureToo) guessed = EdgeMismatch(d, mb, true, &edges, true);
      KeepMb(d, guess, false);
      RestoreBlocks(d, kept, whole);
      const int restored = EdgeMismatch(d, mb, true, nullptr, unsureToo);
      constexpr int kStep = 4, kFar = 3;  // mean absolute step across an edge; times the guess's
      // A coded MB in a still part gives way too (see CodedInStill). With
      // no decoded MB around to weigh them by, blocks far from the guess (by
      // a mean of farMean a sample) are garbage: codes read from the damage
      // before the data ran out. A still part's copy is near exact, so there
      // half as far tells; where the copy tells (copyTells), a mean of
      // kOwnStep does, whatever the edges (they may not touch the blocks).
      const int farMean = copyTells ? kOwnStep : StillPart(d, mb, stillBefore) ? 16 : 32;
      int away = 0, samples = 0;
      for (int b = 0; (edges == 0 || copyTells) && b < whole && b < 4; ++b, samples += 64)
        for (int y = 0; y < 8; ++y) {
          const int at = (8 * (b >> 1) + y) * 16 + 8 * (b & 1);
          for (int x = 0; x < 8; ++x) away += std::abs(int(kept[at + x]) - int(guess[at + x]));
        }
      if (codedInStill[size_t(mb)] || (restored >= kStep * 16 * edges && kFar * guessed < restored) ||
          away > farMean * samples)
        KeepMb(d, guess, true);
      d->errorMap[mb] = kFilled;
    }
    if (d->errorMap[mb] == kFill) {
      SeekMacroblock(d, mb);
      // Across from an MB that holds a picture, a decoded MB yet to be
      // weighed: filled now, the MB would repeat the one side; it waits for
      // the weighing and is filled from both sides then.
      if (d->packetFirstMb > 0 && BetweenUnweighed(d)) {
        d->errorMap[mb] = kGuess;
        continue;
      }
      // With no picture before and nothing decoded in its row or column (a
      // first picture cut short), the MB is mid-grey: the edge it was
      // repeated from lies far off and strays from the picture's mean.
      if (!InterpolateMb(d, true)) FillGrey(d);
      d->errorMap[mb] = kFilled;
    }
    if (d->errorMap[mb] != kGuess || outward) continue;
    const bool fill = !bVop && spatial();
    if (fill && !inter && fillLate()) continue;
    SeekMacroblock(d, mb);
    if (bVop)
      GuessBMb(d, mb);
    else if (fill)
      InterpolateMb(d);
    else if (inter)
      GuessInterMb(d, mb, true, mostLost, stillBefore);
    d->errorMap[mb] = inter && !fill ? kGuessed : bVop ? 1 : kFilled;
  }
  if (outward) GuessOutward(d, mostLost, stillBefore);
  for (int mb = 0; mb < d->mbCount; ++mb)
    if (d->errorMap[mb] == kFilled) d->errorMap[mb] = 1;
  // MBs decoded before the damage showed keep their pictures unless a guess
  // joins the neighbours several times better (garbage decoded from the
  // damage seldom joins them at all).
  constexpr int kBetter = 3;
  // A suspect MB of a data-partitioned packet has its partitions checked:
  // when it gives way, it gives way to its DCs or its own prediction.
  const bool ownParts = d->vol->data_partitioned && (type == VOP_I || type == VOP_P);
  // The MB at the cursor set aside (its pixels and vectors), and put back:
  // the runs below try guesses on MBs they may keep.
  uint8_t saved[384];
  DecMv savedMvs[4];
  auto setAside = [&](int mb) {
    SeekMacroblock(d, mb);
    KeepMb(d, saved, false);
    std::memcpy(savedMvs, d->blockMvCursor, sizeof savedMvs);
  };
  auto putBack = [&] {
    KeepMb(d, saved, true);
    std::memcpy(d->blockMvCursor, savedMvs, sizeof savedMvs);
  };
  // A suspect intra MB of a predicted picture in a still part: the type its
  // partition checked with may be garbage (a still picture's MBs are mostly
  // a single skip bit); so, all the more, may an unsure one's.
  auto stillIntra = [&](int mb, uint8_t mark) {
    return (mark == kSuspect || mark == kUnsure) && inter && IntraMb(d, mb) && StillAround(d, mb);
  };
  // The mismatch of the MB at the cursor as decoded and that of a guess,
  // which it leaves in the picture; *worse: how many times worse the
  // decoded one must join the neighbours to give way.
  auto weigh = [&](int mb, uint8_t mark, int* decoded, int* guessed, int* edges, int* worse) {
    // stray: weighed against every neighbour that holds a picture, as an
    // unsure MB, also in a short packet.
    const bool stray = codedInStill[size_t(mb)];
    *decoded = EdgeMismatch(d, mb, mark == kShort && !stray, edges);
    if (bVop) {
      GuessBMb(d, mb);
      *guessed = EdgeMismatch(d, mb);
    } else if (inter && !spatial()) {
      // A stray's own vector is no guess: it is what is in doubt.
      if (stray) std::memset(d->blockMvCursor, 0, 4 * sizeof(DecMv));
      *guessed = GuessInterMb(d, mb, false, false, stillBefore);
    } else {
      if (spatial())
        InterpolateMb(d);
      else
        CopyReferenceMb(d);
      *guessed = EdgeMismatch(d, mb);
    }
    // An MB of a short packet is weighed against decoded MBs only, and kept
    // unless it steps far from them: a lost packet after it leaves it whole.
    constexpr int kGarbageStep = 4;  // mean absolute step across an edge
    if (mark == kShort && !stray)
      *guessed = *decoded < kGarbageStep * 16 * *edges ? *decoded : EdgeMismatch(d, mb, true);
    // A B-VOP is no reference: a guess there costs no later picture, so an
    // MB of one that steps far from its neighbours gives way to a guess
    // that joins them twice as well.
    constexpr int kBetterB = 2;
    constexpr int kFarStep = 4;  // mean absolute step across an edge
    *worse = bVop && *decoded > kFarStep * 16 * *edges ? kBetterB : kBetter;
    // A stray gives way to a guess that joins better, and so does a suspect
    // or unsure intra MB in a still part.
    if (d->errorMap[mb] == kStray || stillIntra(mb, mark)) *worse = 1;
    // A coded MB in a still part gives way unless it joins its neighbours
    // seamlessly: its garbage joins them about as well as the copy does.
    if (stray) *worse = 0;
    // In a picture that stands still, an MB with no neighbour to weigh it
    // by is weighed against the guess, mostly the copy it would be: one that
    // differs from it by a mean of kOwnStep a sample gives way (counts as
    // joining worse than the guess), and so does a coded MB in a still part
    // that differs at all, also where an edge or two joined: its garbage
    // may join a flat part seamlessly.
    // So in an intra picture filled from a still one, and in a B-VOP
    // between still anchors. An MB of a packet that ended short is weighed
    // so too: the tail of codes cut by zeroed bytes, or the damage's last
    // MB, joins a still picture's edges often.
    if (copyTells && (*edges == 0 || stray || mark == kShort) && mark != kSuspect) {
      int differs = 0;
      for (int y = 0; y < 16; ++y) differs += Sad(d->curY + y * d->stride, 1, saved + 16 * y, 1);
      if (differs > (stray ? 0 : kOwnStep * 256)) *decoded = 1, *guessed = 0;
    }
  };
  // Damage shows after it happens, so in a run of unsure MBs (or of MBs of
  // a packet that ended short) the garbage is its tail: from the MB where
  // what the guesses win over the decoded pictures, summed to the run's
  // end, is largest, every MB gives way, also one whose garbage happens to
  // join its neighbours; before it, only one that a guess joins several
  // times better.
  int tailFrom = 0, runEnd = 0, ownFrom = 0, ownEnd = 0;
  bool unsure = false;
  for (int mb = 0; mb < d->mbCount; ++mb) {
    const uint8_t mark = AsUnsure(d->errorMap[mb]);
    if (mark != kSuspect && mark != kUnsure && mark != kShort) continue;
    unsure |= mark != kSuspect;
    const uint8_t weighed = mark != kSuspect ? kWeighed : kKept;
    if ((mark == kUnsure || mark == kShort) && mb >= runEnd) {
      long gain = 0, best = 0;
      tailFrom = mb;
      for (runEnd = mb; runEnd < d->mbCount && AsUnsure(d->errorMap[runEnd]) == mark; ++runEnd) {
        int decoded, guessed, edges, worse;
        setAside(runEnd);
        weigh(runEnd, mark, &decoded, &guessed, &edges, &worse);
        putBack();
        // gain: what the guesses before runEnd + 1 win; the tail's is the
        // rest. In a predicted picture a guess there, from the picture's own
        // vectors, need only join the neighbours twice as well; an intra
        // picture's interpolation that did so replaced right MBs too.
        constexpr int kBetterInTail = 2;
        gain += decoded - long(mark == kUnsure && inter ? kBetterInTail : worse) * guessed;
        if (gain <= best) best = gain, tailFrom = runEnd + 1;  // on a tie, the MBs stay
      }
      if (mark == kUnsure && (type == VOP_I || bVop) && d->fwdRef != d->cur && d->fwdRef->errorMap[0] != 255) {
        const int garbage = GarbageStart(d, mb, runEnd);
        if (garbage < tailFrom) tailFrom = garbage;
      }
    }
    // The same for a run of suspect MBs of a data-partitioned packet, their
    // DCs or vectors checked: from where the damage reached the texture,
    // each MB is rebuilt from its own partitions (its DCs, or its prediction
    // without the residual). In a predicted picture the rebuilt MB must join
    // the neighbours a quarter better, summed over the tail: a residual's
    // detail steps across edges more than its absence does. In an intra
    // picture, only as well: DCs alone step across edges as much as garbage
    // in detailed parts, and a quarter better kept most of that garbage.
    if (mark == kSuspect && ownParts && mb >= ownEnd) {
      long gain = 0, best = 0;
      ownFrom = mb;
      for (ownEnd = mb; ownEnd < d->mbCount && d->errorMap[ownEnd] == kSuspect; ++ownEnd) {
        setAside(ownEnd);
        const int decoded = EdgeMismatch(d, ownEnd);
        RebuildFromPartitions(d);
        const int rebuilt = EdgeMismatch(d, ownEnd);
        gain += inter ? 4L * decoded - 5L * rebuilt : long(decoded) - rebuilt;
        putBack();
        if (gain <= best) best = gain, ownFrom = ownEnd + 1;
      }
    }
    if (mark == kSuspect && ownParts && mb >= ownFrom && mb < ownEnd) {
      SeekMacroblock(d, mb);
      RebuildFromPartitions(d);
      d->errorMap[mb] = weighed;
      continue;
    }
    setAside(mb);
    int decoded, guessed, edges, worse;
    weigh(mb, mark, &decoded, &guessed, &edges, &worse);
    // A stray of a picture in packets gives way on a seamless tie too: in a
    // still part a shift that no edge shows is as likely garbage, and the
    // copy is right. (A stray of an H.263 picture or of one packet keeps its
    // picture: there the pans lost more than the still pictures won.)
    const bool strayTie = codedInStill[size_t(mb)] && !d->bShortHeader && d->packetFirstMb > 0 && guessed == 0;
    const bool keep =
        worse * guessed >= decoded && !strayTie && ((mark != kUnsure && mark != kShort) || mb < tailFrom);
    if (keep) {
      putBack();
      // A stray kept for joining seamlessly (a shift of vertical bars does)
      // keeps its picture, not its vector: garbage in a still part, which
      // the lost MBs around and a B-VOP's direct mode would carry on.
      if (codedInStill[size_t(mb)]) std::memset(d->blockMvCursor, 0, 4 * sizeof(DecMv));
      d->errorMap[mb] = mark != kSuspect ? kKeptUnsure : kKept;
      continue;
    }
    if (mark == kSuspect && ownParts) {
      // Its own vectors, or its own DCs unless they step far more than the
      // guess: damage may have resynchronised inside the DC partition.
      uint8_t guess[384];
      DecMv guessMvs[4];
      KeepMb(d, guess, false);
      std::memcpy(guessMvs, d->blockMvCursor, sizeof guessMvs);
      std::memcpy(d->blockMvCursor, savedMvs, sizeof savedMvs);
      RebuildFromPartitions(d);
      // A still part's intra MB's DCs alone lose to any guess that joins
      // better: flat where the copy holds detail.
      const int rebuilt = EdgeMismatch(d, mb);
      if (inter ? stillIntra(mb, mark) && rebuilt > guessed : rebuilt > guessed + kOwnStep * 16 * edges) {
        KeepMb(d, guess, true);
        std::memcpy(d->blockMvCursor, guessMvs, sizeof guessMvs);
      }
    }
    d->errorMap[mb] = weighed;
  }
  for (int mb = 0; unsure && mb < d->mbCount; ++mb)
    if (d->errorMap[mb] == kWeighed)
      d->errorMap[mb] = 1;
    else if (d->errorMap[mb] == kKeptUnsure)
      d->errorMap[mb] = kKept;
  // Once more, now that every neighbour holds a picture; and the intra
  // picture's fills that waited for the weighing. (A predicted picture's
  // lost MBs under unsure ones keep their copy: filled this late they came
  // out worse.)
  for (int mb = 0; mb < d->mbCount; ++mb) {
    if (d->errorMap[mb] != kGuessed && d->errorMap[mb] != kGuess) continue;
    SeekMacroblock(d, mb);
    if (d->errorMap[mb] == kGuess) {
      InterpolateMb(d);
      d->errorMap[mb] = kFilled;
      continue;
    }
    GuessInterMb(d, mb, true, mostLost, stillBefore);
    d->errorMap[mb] = 1;
  }
  for (int mb = 0; mb < d->mbCount; ++mb)
    if (d->errorMap[mb] == kKept || d->errorMap[mb] == kFilled) d->errorMap[mb] = 1;
}

void ConcealFromPartitions(DecoderInstance* d, int targetMb) {
  if (targetMb > d->packetPartsEnd) targetMb = d->packetPartsEnd;
  const FieldWord* words = d->fieldMvMap;  // the packet's partition words, from its first MB
  const bool iVop = d->vol->vop_coding_type == VOP_I;
  // A partition that ended on its marker with fewer MBs than the next
  // header says may have resynchronised from damage: its MBs are unsure.
  const uint8_t mark = d->packetCheck == 2 && d->packetPartsEnd < d->packetEndMb ? kUnsure : 1;
  bool dcKnown = iVop || d->packetDcKnown;
  while (d->mbNum < targetMb) {
    const uint32_t word = words[d->mbNum - d->packetFirstMb].partition;
    const int type = *d->mbTypeCursor;
    const bool intra = iVop || type == MB_INTRA || type == MB_INTRA_Q;
    // The DCs come from the DC VLC of the first (I) or second (P) partition.
    if (intra && !((word & 8) && dcKnown)) {
      ConcealLostMacroblocks(d, d->mbNum + 1);
      continue;
    }
    if (intra) {
      d->acPredFlag = 0;
      d->useDcVlc = 1;
      d->dctType = 0;
      if (d->mbNum >= d->packetTextureMb) {
        // Differentials in the DC stores: predicted as the texture would have been.
        d->bPartitionDc = 1;
        const int res = d->intraBlockFn(d, *d->curQpCursor, 0);
        d->bPartitionDc = 0;
        // A DC past black or white: the partition is garbage from some
        // point before, which no marker showed; its DCs from here on are lost.
        if (res < 0) {
          dcKnown = false;
          ConcealLostMacroblocks(d, d->mbNum + 1);
          continue;
        }
      } else {
        // Decoded MB: DC values in the stores.
        const int16_t* luma = d->lumaDcCursor;
        const int16_t dc[6] = {luma[0], luma[1], luma[d->blockStride], luma[d->blockStride + 1],
                               *d->cbDcCursor, *d->crDcCursor};
        for (int b = 0; b < 6; ++b) {
          std::memset(d->blockBuffer + 64 * b, 0, 64 * sizeof(int16_t));
          d->blockBuffer[64 * b] = dc[b];
          d->blockPattern[b] = 0;
        }
      }
      PutIntraMacroblock(d, 0);
    } else if (word & 2) {
      PredictGmcMacroblock(d);
      CopyPrediction(d);
    } else if (word & 1) {
      CopyColocatedMb(d, d->fwdRef);
    } else {
      PredictFrameMb(d, d->fwdRef, d->blockMvCursor, type == MB_INTER4V ? 4 : 1, false);
    }
    // An intra MB of a predicted picture rebuilt from its DCs alone, in a
    // still part after a picture that stood still, is weighed as a suspect:
    // flat where the past picture holds the detail, it gives way to a copy
    // that joins the MBs around better.
    const bool stillDcs = intra && !iVop && StillAround(d, d->mbNum) && PastStoodStill(d);
    *d->errorMapCursor = mark == 1 && stillDcs ? kSuspect : mark;
    *d->fieldSelectCursor = -1;
    NextMacroblock(d);
  }
}

}  // namespace dec
