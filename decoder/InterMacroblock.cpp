// Slice decoders for P-, S- and B-VOPs (and the advanced I-VOP loop), the
// data-partitioned P/S packet and the H.263 P picture.
#include "decoder/InterMacroblock.h"

#include <cstring>

#include "decoder/DecoderInternal.h"
#include "decoder/Gmc.h"
#include "decoder/MotionComp.h"
#include "decoder/MotionVector.h"

namespace dec {

namespace {

// MB_STUFFED means a stuffing code was read, so the caller loops again without advancing to the
// next macroblock.
enum MbResult { MB_FAILED = 0, MB_DONE = 1, MB_STUFFED = 2 };

inline bool IsIntra(int type) { return type == MB_INTRA || type == MB_INTRA_Q; }

// Clamps to 1..31; for example, qp 30 with dquant +2 gives 31, not 32.
inline int ClipQp(int q) { return q < 1 ? 1 : (q > 31 ? 31 : q); }

// Fills all four 8x8 block entries so that later vector prediction reads the same value for any
// block.
inline void SetMvs(DecMv* mv, DecMv v) { mv[0] = mv[1] = mv[2] = mv[3] = v; }

inline DecMv Unpack(uint32_t packed) {
  // The low half is x and the high half is y, each as signed 16-bit. For example, 0xFFFF0002 gives
  // (2, -1).
  return DecMv{static_cast<int16_t>(packed & 0xFFFF), static_cast<int16_t>(packed >> 16)};
}

// Decoded-MB bookkeeping shared by all loops: count what is genuine, advance.
inline void FinishMacroblock(DecoderInstance* d) {
  // Only macroblocks whose error-map entry is zero count as decoded; the cursor advances either
  // way.
  if (*d->errorMapCursor == 0) d->cur->decodedMbs += 1;
  NextMacroblock(d);
}

// Stored vectors of a field-predicted MB: the top field's in the first entry,
// the bottom field's in fieldMvMap, their mean in the entries later MBs read.
void StoreFieldMvs(DecoderInstance* d, const DecMv f[2]) {
  DecMv* mv = d->blockMvCursor;
  // Field vertical components are doubled into frame units before storing.
  mv[0] = DecMv{f[0].x, static_cast<int16_t>(2 * f[0].y)};
  d->fieldMvCursor->mv = DecMv{f[1].x, static_cast<int16_t>(2 * f[1].y)};
  const int sx = f[0].x + f[1].x;
  const int sy = 2 * f[0].y + 2 * f[1].y;
  // (s >> 1) | (s & 1) halves and forces odd sums to odd results. For example, f[0] = (3,1) and
  // f[1] = (2,2) give sx 5 and sy 6, so the average is (3,3).
  const DecMv avg{static_cast<int16_t>((sx >> 1) | (sx & 1)), static_cast<int16_t>((sy >> 1) | (sy & 1))};
  mv[1] = mv[2] = mv[3] = avg;
}

}  // namespace

void CopyPrediction(DecoderInstance* d) {
  const int stride = d->stride, cs = stride / 2;
  const uint8_t* p = d->predBuffer;
  // predBuffer rows are 16 bytes: luma fills offsets 0..255, then U occupies the left 8 and V the
  // right 8 of each chroma row. Chroma stride is half the luma stride.
  for (int y = 0; y < 16; ++y) std::memcpy(d->curY + y * stride, p + 16 * y, 16);
  for (int y = 0; y < 8; ++y) {
    std::memcpy(d->curU + y * cs, p + 256 + 16 * y, 8);
    std::memcpy(d->curV + y * cs, p + 264 + 16 * y, 8);
  }
}

void AddResidual(DecoderInstance* d, int cbp, int fieldDct) {
  const int stride = d->stride, cs = stride / 2;
  const int pitch = fieldDct ? 2 * stride : stride;
  for (int b = 0; b < 4; ++b) {
    if (!(cbp & (32 >> b))) continue;
    // b & 1 picks the right 8 columns and b >> 1 picks the lower blocks. With field DCT, blocks 2
    // and 3 start one line down and use a doubled pitch, so each block covers one field. For
    // example, block 2 starts at 8*stride in frame mode but at stride in field mode.
    uint8_t* dst = d->curY + 8 * (b & 1) + (b >> 1) * (fieldDct ? stride : 8 * stride);
    IdctAdd(dst, dst, d->blockBuffer + 64 * b, pitch, pitch, d->blockPattern[b]);
  }
  // Bits 1 and 0 of cbp are the U and V blocks, stored at coefficient offsets 256 and 320.
  if (cbp & 2) IdctAdd(d->curU, d->curU, d->blockBuffer + 256, cs, cs, d->blockPattern[4]);
  if (cbp & 1) IdctAdd(d->curV, d->curV, d->blockBuffer + 320, cs, cs, d->blockPattern[5]);
}

namespace {

// Intra MB of any VOP type, after its header: texture, reconstruction, maps.
bool DecodeIntraTexture(DecoderInstance* d, int type, int cbp, int acPred, int dcQp, int fieldDct) {
  d->acPredFlag = acPred;
  // The intra DC uses its own VLC only when dcQp is below the VOL threshold.
  d->useDcVlc = dcQp < d->vol->intraDcThreshold;
  // Zero here because DCs are read with the texture; the data-partitioned path sets 1.
  d->bPartitionDc = 0;
  d->dctType = fieldDct;
  *d->mbTypeCursor = static_cast<int8_t>(type);
  *d->curQpCursor = static_cast<uint8_t>(d->qp);
  const int rc = d->intraBlockFn(d, d->qp, cbp);
  // A negative rc encodes the number of blocks that failed as -1 - rc, so rc -3 records 2.
  if (rc < 0) {
    d->packetFailMb = d->mbNum;
    d->packetFailBlocks = -1 - rc;
    return false;
  }
  PutIntraMacroblock(d, fieldDct);
  // Intra MBs store zero vectors for neighbours' prediction, and field select -1 marks them as not
  // field-predicted.
  SetMvs(d->blockMvCursor, DecMv{0, 0});
  *d->fieldSelectCursor = -1;
  *d->errorMapCursor = 0;
  return true;
}

// One MB of an I-, P- or S-VOP (advanced and simple paths share it).
MbResult DecodeIpsMacroblock(DecoderInstance* d) {
  BitReader* r = &d->reader;
  const VolInfo* vol = d->vol;
  const int vopType = vol->vop_coding_type;
  const bool gmc = vopType == VOP_S && vol->sprite_enable == 2;
  DecMv* mv = d->blockMvCursor;

  // In P- and S-VOPs the first bit is the not_coded flag; I-VOPs have none.
  if (vopType != VOP_I && BitstreamGetBit(r)) {  // not_coded
    *d->curQpCursor = static_cast<uint8_t>(d->qp);
    *d->fieldSelectCursor = -1;
    // With GMC, a not-coded MB is still predicted by global motion and is typed inter with the GMC
    // average vector. Otherwise it copies the co-located MB of the forward reference.
    if (gmc) {
      *d->mbTypeCursor = MB_INTER;
      PredictGmcMacroblock(d);
      CopyPrediction(d);
      SetMvs(mv, Unpack(GmcAverageMv(d)));
    } else {
      *d->mbTypeCursor = MB_NOT_CODED;
      CopyColocatedMb(d, d->fwdRef);
      SetMvs(mv, DecMv{0, 0});
    }
    return MB_DONE;
  }

  // mcbpc holds the MB type above two chroma cbp bits.
  const int mcbpc = vopType == VOP_I ? ReadMcbpcIntra(r) : ReadMcbpcInter(r);
  if (mcbpc < 0) return MB_FAILED;
  if (mcbpc == (MB_STUFFING << 2)) return MB_STUFFED;
  const int type = mcbpc >> 2;
  // Types above MB_INTRA_Q are rejected, and I-VOPs accept only intra types.
  if (type > MB_INTRA_Q || (vopType == VOP_I && !IsIntra(type))) return MB_FAILED;
  const int intra = IsIntra(type);
  const int mcsel = (gmc && type <= MB_INTER_Q) ? BitstreamGetBit(r) : 0;
  const int acPred = intra ? BitstreamGetBit(r) : 0;
  int cbpy = ReadCbpy(r);
  if (cbpy < 0) return MB_FAILED;
  // The intra cbpy code is inverted; for example, 3 becomes 12.
  if (intra) cbpy = 15 - cbpy;
  // For example, cbpy 12 with chroma bits 1 gives 49, i.e. blocks 0, 1 and 5.
  const int cbp = (cbpy << 2) | (mcbpc & 3);
  const int oldQp = d->qp;
  if (type == MB_INTER_Q || type == MB_INTRA_Q) d->qp = ClipQp(d->qp + ReadDquant(r));

  int fieldDct = 0, fieldPred = 0, sel[2] = {0, 1};
  if (vol->interlaced) {
    // The field DCT flag is present only when there is texture; intra MBs always have it.
    if (intra || cbp) fieldDct = BitstreamGetBit(r);
    if ((type == MB_INTER || type == MB_INTER_Q) && !mcsel) {
      fieldPred = BitstreamGetBit(r);
      if (fieldPred) {
        sel[0] = BitstreamGetBit(r);
        sel[1] = BitstreamGetBit(r);
      }
    }
  }

  if (intra) {
    // The DC VLC threshold is tested with the qp before dquant, except for a packet's first MB,
    // which uses the updated qp.
    const int dcQp = d->mbInPacket == 0 ? d->qp : oldQp;
    return DecodeIntraTexture(d, type, cbp, acPred, dcQp, fieldDct) ? MB_DONE : MB_FAILED;
  }

  *d->mbTypeCursor = static_cast<int8_t>(type);
  *d->curQpCursor = static_cast<uint8_t>(d->qp);
  const int fcode = vol->vop_fcode_forward;
  DecMv field[2];
  if (mcsel) {
    SetMvs(mv, Unpack(GmcAverageMv(d)));
  } else if (type == MB_INTER4V) {
    for (int k = 0; k < 4; ++k)
      if (!DecodeMv(r, PredictMv(d, mv, k), fcode, &mv[k])) return MB_FAILED;
  } else if (fieldPred) {
    DecMv pred = PredictMv(d, mv, 0);
    // The predictor is halved to field units, truncating toward zero (-3 becomes -1);
    // StoreFieldMvs doubles the results back.
    pred.y = static_cast<int16_t>(pred.y / 2);
    for (int i = 0; i < 2; ++i)
      if (!DecodeMv(r, pred, fcode, &field[i])) return MB_FAILED;
    StoreFieldMvs(d, field);
  } else {
    DecMv m;
    if (!DecodeMv(r, PredictMv(d, mv, 0), fcode, &m)) return MB_FAILED;
    SetMvs(mv, m);
  }
  // Residual coefficients are decoded before prediction and wait in blockBuffer until AddResidual.
  if (cbp && d->interBlockFn(d, d->qp, cbp) < 0) return MB_FAILED;

  if (mcsel) {
    PredictGmcMacroblock(d);
    CopyPrediction(d);
  } else if (fieldPred) {
    const DecMv stored[2] = {mv[0], d->fieldMvCursor->mv};
    PredictFieldMb(d, d->fwdRef, stored, sel, false);
  } else {
    PredictFrameMb(d, d->fwdRef, mv, type == MB_INTER4V ? 4 : 1, false);
  }
  AddResidual(d, cbp, fieldDct);
  *d->fieldSelectCursor = static_cast<int8_t>(fieldPred ? (sel[0] << 1) | sel[1] : -1);
  return MB_DONE;
}

void DecodeIpsSlice(DecoderInstance* d) {
  BitReader* r = &d->reader;
  // qp restarts from the VOP quantizer at every slice.
  d->qp = ClipQp(d->vol->vop_quant);
  while (d->mbNum < d->mbCount) {
    // The slice ends on an exhausted chunk or a resync marker; the MB at mbNum stays undecoded.
    if (BitstreamBitsLeft(r) <= 0 || CheckResyncMarker(r)) return;
    const MbResult res = DecodeIpsMacroblock(d);
    // Stuffing consumed bits but no macroblock, so the cursor does not move.
    if (res == MB_STUFFED) continue;
    // An MB that needed bits beyond the chunk is damaged.
    if (res == MB_FAILED || BitstreamBitsLeft(r) < 0) return;
    FinishMacroblock(d);
    // Remaining bits are recorded when the expected packet end is reached.
    if (d->mbNum == d->packetEndMb) d->packetSpareBits = BitstreamBitsLeft(r);
  }
}

// --- B-VOPs ------------------------------------------------------------------

struct BPredictors {
  // Predictors are reset at the slice start and at each row start, and updated by every decoded
  // vector.
  DecMv fwd[2];  // frame or top field, bottom field
  DecMv bwd[2];
  void Reset() { fwd[0] = fwd[1] = bwd[0] = bwd[1] = DecMv{0, 0}; }
};

// Scaled co-located vector component: (num * v) / den truncating toward zero,
// in 64 bits (damaged time stamps may give any distances), kept in range.
inline int ScaleMv(int64_t num, int v, int64_t den) {
  if (den == 0) return 0;
  // Truncation toward zero: num 1, v -3, den 2 gives -1. A zero distance yields 0, and results
  // clamp to -4096..4095.
  int64_t q = num * v / den;
  if (q < -4096) q = -4096;
  if (q > 4095) q = 4095;
  return static_cast<int>(q);
}

// Frame direct mode: forward and backward vectors per 8x8 block.
void DirectFrameMvs(const DecoderInstance* d, const DecMv* col, DecMv mvd, DecMv fwd[4], DecMv bwd[4]) {
  const int trd = d->trd, trb = d->trb;
  for (int k = 0; k < 4; ++k) {
    const int cx = col[k].x, cy = col[k].y;
    fwd[k].x = static_cast<int16_t>(ScaleMv(trb, cx, trd) + mvd.x);
    fwd[k].y = static_cast<int16_t>(ScaleMv(trb, cy, trd) + mvd.y);
    // Forward is trb*col/trd + mvd. Backward is forward - col when the delta is nonzero, else (trb
    // - trd)*col/trd. For example, trb 1, trd 3, cx 6, mvd 0 give forward 2 and backward -4.
    bwd[k].x = static_cast<int16_t>(mvd.x ? fwd[k].x - cx : ScaleMv(int64_t{trb} - trd, cx, trd));
    bwd[k].y = static_cast<int16_t>(mvd.y ? fwd[k].y - cy : ScaleMv(int64_t{trb} - trd, cy, trd));
  }
}

MbResult DecodeBMacroblock(DecoderInstance* d, BPredictors* pr) {
  BitReader* r = &d->reader;
  const VolInfo* vol = d->vol;
  // B decoding never writes mbTypeCursor, so it still holds the type stored while decoding the
  // future reference.
  const int colType = *d->mbTypeCursor;  // of the future reference

  int mbType = 0, cbp = 0;
  if (BitstreamGetBit(r)) {  // modb 1: direct, no vector difference, no residual
    mbType = -1;
  } else {
    // A second bit of 0 means a 6-bit cbp follows.
    const int hasCbp = !BitstreamGetBit(r);
    mbType = ReadBMbType(r);
    if (mbType < 0) return MB_FAILED;
    if (hasCbp) cbp = static_cast<int>(BitstreamGetBits(r, 6));
    // The B quantizer change is a flag then a sign bit, giving ±2. It is read only when cbp is
    // nonzero and mbType is not 0.
    if (mbType != 0 && cbp && BitstreamGetBit(r)) d->qp = ClipQp(d->qp + (BitstreamGetBit(r) ? 2 : -2));
  }
  // mbType -1 (modb 1) and 0 are direct; 2 has no forward vector and 3 has no backward vector.
  const bool direct = mbType <= 0;
  int fieldDct = 0, fieldPred = 0, fsel[2] = {0, 1}, bsel[2] = {0, 1};
  if (vol->interlaced) {
    if (cbp) fieldDct = BitstreamGetBit(r);
    if (!direct && BitstreamGetBit(r)) {
      fieldPred = 1;
      // Field select bits are read only for the directions the type uses.
      if (mbType != 2) fsel[0] = BitstreamGetBit(r), fsel[1] = BitstreamGetBit(r);
      if (mbType != 3) bsel[0] = BitstreamGetBit(r), bsel[1] = BitstreamGetBit(r);
    }
  }

  const bool useFwd = !direct && mbType != 2;
  const bool useBwd = !direct && mbType != 3;
  DecMv fwd[4], bwd[4];  // frame: [0] (or four for direct); field: [0] top, [1] bottom (stored form)
  if (!direct) {
    if (useFwd) {
      if (!fieldPred) {
        if (!DecodeMv(r, pr->fwd[0], vol->vop_fcode_forward, &fwd[0])) return MB_FAILED;
        // A frame vector becomes the predictor for both fields.
        pr->fwd[0] = pr->fwd[1] = fwd[0];
      } else {
        for (int i = 0; i < 2; ++i) {
          DecMv p = pr->fwd[i];
          // Field predictors are halved to field units; decoded vectors are doubled back before
          // storing.
          p.y = static_cast<int16_t>(p.y / 2);
          DecMv m;
          if (!DecodeMv(r, p, vol->vop_fcode_forward, &m)) return MB_FAILED;
          m.y = static_cast<int16_t>(2 * m.y);
          fwd[i] = pr->fwd[i] = m;
        }
      }
    }
    if (useBwd) {
      if (!fieldPred) {
        if (!DecodeMv(r, pr->bwd[0], vol->vop_fcode_backward, &bwd[0])) return MB_FAILED;
        pr->bwd[0] = pr->bwd[1] = bwd[0];
      } else {
        for (int i = 0; i < 2; ++i) {
          DecMv p = pr->bwd[i];
          p.y = static_cast<int16_t>(p.y / 2);
          DecMv m;
          if (!DecodeMv(r, p, vol->vop_fcode_backward, &m)) return MB_FAILED;
          m.y = static_cast<int16_t>(2 * m.y);
          bwd[i] = pr->bwd[i] = m;
        }
      }
    }
  }
  DecMv mvd{0, 0};
  // Only mbType 0 carries a delta vector, read with fcode 1; modb-skipped MBs keep (0,0).
  if (direct && mbType == 0) {
    const int dx = ReadMvd(r, 1);
    if (dx == kInvalidMvd) return MB_FAILED;
    const int dy = ReadMvd(r, 1);
    if (dy == kInvalidMvd) return MB_FAILED;
    mvd = DecMv{static_cast<int16_t>(dx), static_cast<int16_t>(dy)};
  }
  *d->curQpCursor = static_cast<uint8_t>(d->qp);
  if (cbp && d->interBlockFn(d, d->qp, cbp) < 0) return MB_FAILED;

  if (direct) {
    // Field direct mode needs an interlaced, non-intra co-located MB with a field select; -1
    // otherwise.
    const int colSel = vol->interlaced && !IsIntra(colType) ? *d->fieldSelectCursor : -1;
    if (colSel >= 0 && colType != MB_INTER4V) {
      // Field direct mode: per field its own temporal distances.
      const DecMv colMv[2] = {d->blockMvCursor[0], d->fieldMvCursor->mv};
      const int sels[2] = {(colSel >> 1) & 1, colSel & 1};
      // Field distance offsets: top uses sel[0] (0 or 1) and bottom uses sel[1] - 1 (-1 or 0),
      // negated for top field first. For example, sels {1,0} without top field first give {1,-1},
      // so trdF for the top field is trdField + 1.
      int df[2] = {sels[0], sels[1] - 1};
      if (vol->top_field_first) df[0] = -df[0], df[1] = -df[1];
      DecMv ff[2], bf[2];
      for (int f = 0; f < 2; ++f) {
        const int64_t trdF = int64_t{d->trdField} + df[f], trbF = int64_t{d->trbField} + df[f];
        // Stored vertical components are in frame units; >> 1 converts to field units, and the
        // results are doubled back at storing.
        const int cx = colMv[f].x, cy = colMv[f].y >> 1;  // field units
        const int fx = ScaleMv(trbF, cx, trdF) + mvd.x;
        const int fy = ScaleMv(trbF, cy, trdF) + mvd.y;
        const int bx = mvd.x ? fx - cx : ScaleMv(int64_t{d->trbField} - d->trdField, cx, trdF);
        const int by = mvd.y ? fy - cy : ScaleMv(int64_t{d->trbField} - d->trdField, cy, trdF);
        ff[f] = DecMv{static_cast<int16_t>(fx), static_cast<int16_t>(2 * fy)};
        bf[f] = DecMv{static_cast<int16_t>(bx), static_cast<int16_t>(2 * by)};
      }
      // Backward field prediction always uses same-parity fields.
      const int bwdSel[2] = {0, 1};
      PredictFieldMb(d, d->fwdRef, ff, sels, false);
      PredictFieldMb(d, d->bwdRef, bf, bwdSel, true);
    } else {
      DirectFrameMvs(d, d->blockMvCursor, mvd, fwd, bwd);
      // Four vectors when the co-located MB had four, or always with quarter-pel.
      const int count = (colType == MB_INTER4V || vol->quarter_sample) ? 4 : 1;
      PredictFrameMb(d, d->fwdRef, fwd, count, false);
      PredictFrameMb(d, d->bwdRef, bwd, count, true);
    }
  } else if (fieldPred) {
    if (useFwd) PredictFieldMb(d, d->fwdRef, fwd, fsel, false);
    // The last argument is true only when a forward prediction was made first.
    if (useBwd) PredictFieldMb(d, d->bwdRef, bwd, bsel, useFwd);
  } else {
    if (useFwd) PredictFrameMb(d, d->fwdRef, fwd, 1, false);
    if (useBwd) PredictFrameMb(d, d->bwdRef, bwd, 1, useFwd);
  }
  AddResidual(d, cbp, fieldDct);
  return MB_DONE;
}

}  // namespace

void DecodePVopSimple(DecoderInstance* d) { DecodeIpsSlice(d); }

void DecodeVopAdvanced(DecoderInstance* d) { DecodeIpsSlice(d); }

static void DecodeBSlice(DecoderInstance* d) {
  BitReader* r = &d->reader;
  d->qp = ClipQp(d->vol->vop_quant);
  BPredictors pr;
  pr.Reset();
  while (d->mbNum < d->mbCount) {
    // Predictors reset at the start of each MB row.
    if (d->mbX == 0) pr.Reset();
    const bool atEnd = BitstreamBitsLeft(r) <= 0 || CheckResyncMarker(r);
    if (*d->mbTypeCursor == MB_NOT_CODED) {
      // Skipped with the co-located MB: a copy of the past reference, no bits.
      // At the packet's end it still belongs to the packet, up to the next
      // packet's first MB (when the next header cannot tell it, it does not).
      if (atEnd && (d->packetCheck == 1 || d->mbNum >= d->packetEndMb)) return;
      CopyColocatedMb(d, d->fwdRef);
      *d->curQpCursor = static_cast<uint8_t>(d->qp);
      FinishMacroblock(d);
      continue;
    }
    // A coded MB needs bits and no resync marker ahead.
    if (atEnd) return;
    const MbResult res = DecodeBMacroblock(d, &pr);
    if (res == MB_FAILED || BitstreamBitsLeft(r) < 0) return;
    FinishMacroblock(d);
  }
}

void DecodeBVopSimple(DecoderInstance* d) { DecodeBSlice(d); }

void DecodeBVopAdvanced(DecoderInstance* d) { DecodeBSlice(d); }

// --- data-partitioned P/S packet ------------------------------------------------

// Partition 1 of a data-partitioned P/S packet from MB first: the MB types
// and vector differentials. Returns how many MBs it read; *marker: it ended
// on the motion marker (else on codes that do not decode, or out of room).
static int ReadMotionPartition(DecoderInstance* d, int first, bool* marker) {
  BitReader* r = &d->reader;
  const VolInfo* vol = d->vol;
  const bool gmc = vol->vop_coding_type == VOP_S && vol->sprite_enable == 2;
  const int room = d->mbCount - first;
  FieldWord* words = d->fieldMvMap;
  int n = 0;
  *marker = false;
  for (;;) {
    if (BitstreamBitsLeft(r) <= 0) return n;
    // The 17-bit motion marker ends partition 1 and is left for the caller to skip.
    if (BitstreamShowBits(r, 17) == 0x1F001) {
      *marker = true;
      return n;
    }
    // No more entries than MBs remaining in the VOP.
    if (n >= room) return n;
    const int mb = first + n;
    uint32_t word = 0;
    DecMv* mv = d->blockMvMap + 4 * mb;
    if (BitstreamGetBit(r)) {
      // Word bit 0 marks not coded and bit 1 marks GMC prediction.
      word = 1;
      if (gmc) {
        word |= 2;
        d->mbTypeMap[mb] = MB_INTER;
      } else {
        d->mbTypeMap[mb] = MB_NOT_CODED;
      }
    } else {
      const int mcbpc = ReadMcbpcInter(r);
      if (mcbpc < 0) return n;
      // Stuffing takes no entry, so n is unchanged.
      if (mcbpc == (MB_STUFFING << 2)) continue;
      const int type = mcbpc >> 2;
      if (type > MB_INTRA_Q) return n;
      d->mbTypeMap[mb] = static_cast<int8_t>(type);
      // Chroma cbp occupies bits 4-5, and partition 2 adds ac_pred (bit 2), DC VLC (bit 3) and
      // cbpy (bits 6-9). Thus (word >> 4) & 63 is the full cbp; chroma 1 with cbpy 12 gives 784,
      // from which 49 is recovered.
      word = static_cast<uint32_t>(mcbpc & 3) << 4;
      const int mcsel = (gmc && type <= MB_INTER_Q) ? BitstreamGetBit(r) : 0;
      if (mcsel) word |= 2;
      if (!IsIntra(type) && !mcsel) {
        const int count = type == MB_INTER4V ? 4 : 1;
        for (int k = 0; k < count; ++k) {
          const int dx = ReadMvd(r, vol->vop_fcode_forward);
          if (dx == kInvalidMvd) return n;
          const int dy = ReadMvd(r, vol->vop_fcode_forward);
          if (dy == kInvalidMvd) return n;
          // Raw differentials are stored in place; the vector pass replaces them with full
          // vectors.
          mv[k] = DecMv{static_cast<int16_t>(dx), static_cast<int16_t>(dy)};
        }
      }
    }
    words[n].partition = word;
    ++n;
  }
}

void DecodePVopDataPartitioned(DecoderInstance* d) {
  BitReader* r = &d->reader;
  const VolInfo* vol = d->vol;
  const int first = d->mbNum;
  FieldWord* words = d->fieldMvMap;
  d->qp = ClipQp(vol->vop_quant);

  bool marker = false;
  const int n = ReadMotionPartition(d, first, &marker);
  // The marker where the next MB header would start, and no MB past the
  // next packet's first: the motion partition checks. One that failed
  // before the next header's MB still gives the MBs it read, fewer than
  // that header says, which concealment weighs as unsure.
  if (marker) {
    BitstreamSkipBits(r, 17);
    // The packet end is trusted only when the count reaches no further than packetEndMb.
    if (first + n <= d->packetEndMb) d->packetPartsEnd = first + n;
  } else if (first + n < d->packetEndMb && d->packetCheck == 2) {
    d->packetPartsEnd = first + n;
  }

  // Vectors from their differentials, ahead of the texture: a packet whose
  // texture fails is concealed with them, and one whose motion partition
  // fails leaves them to its concealment to try.
  const int flags = d->neighbourFlags;
  const int fcode = vol->vop_fcode_forward;
  for (int i = 0; i < n; ++i) {
    const uint32_t word = words[i].partition;
    const int type = *d->mbTypeCursor;
    DecMv* mv = d->blockMvCursor;
    if (word & 2) {
      SetMvs(mv, Unpack(GmcAverageMv(d)));
    } else if ((word & 1) || IsIntra(type)) {
      SetMvs(mv, DecMv{0, 0});
    } else {
      const int count = type == MB_INTER4V ? 4 : 1;
      for (int k = 0; k < count; ++k) {
        const DecMv diff = mv[k];
        const DecMv p = PredictMv(d, mv, k);
        // Each differential is added to its predictor and wrapped into the fcode range,
        // overwriting the stored difference.
        mv[k] = DecMv{static_cast<int16_t>(WrapMv(p.x + diff.x, fcode)),
                      static_cast<int16_t>(WrapMv(p.y + diff.y, fcode))};
      }
      // A one-vector MB copies its vector to all four block entries.
      if (count == 1) SetMvs(mv, mv[0]);
    }
    NextMacroblock(d);
  }
  SeekMacroblock(d, first);
  d->mbInPacket = 0;
  d->neighbourFlags = flags;
  // Without the marker, the MBs keep only their vectors and no texture is read.
  if (!marker) return;

  // Partition 2: ac_pred_flag, CBPY, dquant and the intra DC differentials.
  for (int i = 0; i < n; ++i) {
    uint32_t& word = words[i].partition;
    // Not-coded MBs have nothing in partition 2.
    if (word & 1) continue;
    const int mb = first + i;
    const int type = d->mbTypeMap[mb];
    const int intra = IsIntra(type);
    if (intra && BitstreamGetBit(r)) word |= 4;
    int cbpy = ReadCbpy(r);
    if (cbpy < 0) return;
    if (intra) cbpy = 15 - cbpy;
    word |= static_cast<uint32_t>(cbpy) << 6;
    const int oldQp = d->qp;
    if (type == MB_INTER_Q || type == MB_INTRA_Q) d->qp = ClipQp(d->qp + ReadDquant(r));
    d->curQpMap[mb] = static_cast<uint8_t>(d->qp);
    // Same DC threshold rule as the non-partitioned path: the first MB uses the updated qp, others
    // the previous one.
    if (intra && (i == 0 ? d->qp : oldQp) < vol->intraDcThreshold) {
      word |= 8;
      const int mbx = mb % d->mbWidth, mby = mb / d->mbWidth;
      // Two luma DC entries per MB per block row, blockStride apart; blocks 0..3 sit at (b & 1, b
      // >> 1). Chroma DCs are indexed by MB.
      int16_t* luma = d->lumaDcStore + mby * 2 * d->blockStride + 2 * mbx;
      for (int b = 0; b < 6; ++b) {
        const int diff = ReadIntraDc(r, b >= 4);
        // 32768 is ReadIntraDc's failure value.
        if (diff == 32768) return;
        int16_t* at = b < 4 ? luma + (b & 1) + ((b & 2) ? d->blockStride : 0)
                            : (b == 4 ? d->cbDcStore : d->crDcStore) + mb;
        *at = static_cast<int16_t>(diff);
      }
    }
    if (BitstreamBitsLeft(r) < 0) return;
  }
  // DCs are marked known only after every MB's partition 2 was read.
  d->packetDcKnown = 1;

  // Partition 3: texture and reconstruction MB by MB.
  for (int i = 0; i < n; ++i) {
    const uint32_t word = words[i].partition;
    const int type = *d->mbTypeCursor;
    DecMv* mv = d->blockMvCursor;
    *d->fieldSelectCursor = -1;
    if (word & 1) {
      if (word & 2) {
        PredictGmcMacroblock(d);
        CopyPrediction(d);
      } else {
        CopyColocatedMb(d, d->fwdRef);
      }
      FinishMacroblock(d);
      // mbNum has already advanced here, so this marks the same MB as done, like mbNum + 1 below.
      d->packetTextureMb = d->mbNum;
      continue;
    }
    const int cbp = static_cast<int>((word >> 4) & 63);
    const int qp = *d->curQpCursor;
    if (IsIntra(type)) {
      d->acPredFlag = (word >> 2) & 1;
      d->useDcVlc = (word >> 3) & 1;
      // The DCs come from partition 2, so texture decoding must not read them.
      d->bPartitionDc = 1;
      d->dctType = 0;
      // DC stores are saved and restored when texture decoding fails, leaving the partition 2 DCs
      // intact.
      const PartitionDcs saved = SavePartitionDcs(d);
      const int res = d->intraBlockFn(d, qp, cbp);
      d->bPartitionDc = 0;
      if (res < 0) {
        RestorePartitionDcs(d, saved);
        return;
      }
      PutIntraMacroblock(d, 0);
      *d->errorMapCursor = 0;
    } else {
      if (cbp && d->interBlockFn(d, qp, cbp) < 0) return;
      if (word & 2) {
        PredictGmcMacroblock(d);
        CopyPrediction(d);
      } else {
        PredictFrameMb(d, d->fwdRef, mv, type == MB_INTER4V ? 4 : 1, false);
      }
      AddResidual(d, cbp, 0);
    }
    d->packetTextureMb = d->mbNum + 1;
    if (BitstreamBitsLeft(r) < 0) return;
    FinishMacroblock(d);
  }
}

// --- H.263 P picture ---------------------------------------------------------------

namespace {

// A GOB start code ahead (after zero stuffing up to the byte boundary).
bool GobStartAhead(BitReader* r) {
  BitstreamRefill(r);
  // k bits are needed to reach a byte boundary. A start code ahead means k + 16 zero bits then a
  // one; only the k stuffing bits are consumed.
  const int k = r->bitsValid & 7;
  const uint32_t v = BitstreamShowBits(r, k + 17);
  if (v != 1) return false;
  BitstreamSkipBits(r, k);
  return true;
}

}  // namespace

void DecodeH263PPicture(DecoderInstance* d) {
  BitReader* r = &d->reader;
  d->qp = ClipQp(d->vol->vop_quant);
  while (d->mbNum < d->mbCount) {
    if (BitstreamBitsLeft(r) <= 0) return;
    // GOB headers are checked only at row starts after the packet's first MB.
    if (d->mbX == 0 && d->mbInPacket > 0 && GobStartAhead(r)) return;
    // The reader state at the MB start is kept.
    d->mbStart = *r;
    DecMv* mv = d->blockMvCursor;
    if (BitstreamGetBit(r)) {  // COD: not coded
      *d->mbTypeCursor = MB_NOT_CODED;
      *d->curQpCursor = static_cast<uint8_t>(d->qp);
      CopyColocatedMb(d, d->fwdRef);
      SetMvs(mv, DecMv{0, 0});
      FinishMacroblock(d);
      continue;
    }
    const int mcbpc = ReadMcbpcInter(r);
    if (mcbpc < 0) return;
    if (mcbpc == (MB_STUFFING << 2)) continue;
    const int type = mcbpc >> 2;
    // Four-vector MBs are rejected along with invalid types.
    if (type == MB_INTER4V || type > MB_INTRA_Q) return;  // no advanced prediction mode
    const int intra = IsIntra(type);
    int cbpy = ReadCbpy(r);
    if (cbpy < 0) return;
    if (intra) cbpy = 15 - cbpy;
    const int cbp = (cbpy << 2) | (mcbpc & 3);
    if (type == MB_INTER_Q || type == MB_INTRA_Q) d->qp = ClipQp(d->qp + ReadDquant(r));
    *d->mbTypeCursor = static_cast<int8_t>(type);
    *d->curQpCursor = static_cast<uint8_t>(d->qp);
    if (intra) {
      if (DecodeIntraBlockShortHdr(d, d->qp, cbp) < 0) return;
      PutIntraMacroblock(d, 0);
      SetMvs(mv, DecMv{0, 0});
      *d->errorMapCursor = 0;
    } else {
      DecMv m;
      // H.263 vectors always use fcode 1.
      if (!DecodeMv(r, PredictMv(d, mv, 0), 1, &m)) return;
      SetMvs(mv, m);
      if (cbp && DecodeInterBlockShortHdr(d, d->qp, cbp) < 0) return;
      PredictFrameMb(d, d->fwdRef, mv, 1, false);
      AddResidual(d, cbp, 0);
    }
    if (BitstreamBitsLeft(r) < 0) return;
    FinishMacroblock(d);
  }
}

}  // namespace dec
