// Macroblock loops of intra pictures: simple I-VOPs, data-partitioned I-VOP
// packets and H.263 I pictures.
#include <cstring>

#include "decoder/DecoderInternal.h"

namespace dec {
namespace {

// The simple loops stop once the reader has loaded 4 bytes past the data.
inline bool PastEnd(BitReader* r)
{
    // BitstreamRefill comes first so that ptr reflects every byte already loaded into the cache
    // before it is compared with end.
    BitstreamRefill(r);
    return r->ptr - r->end >= 4;
}

inline int ClipQp(int qp)
{
    // The quantiser stays in 1..31, the range the DC scaler tables cover. For example, qp 30 with
    // a dquant of +2 gives 32, which is clipped to 31.
    return qp < 1 ? 1 : (qp > 31 ? 31 : qp);
}

inline void ZeroBlockMvs(DecoderInstance* d)
{
    // Zeroes the four motion vectors at the current MB's cursor, because an intra MB carries no
    // motion.
    std::memset(d->blockMvCursor, 0, 4 * sizeof(DecMv));
}

// Six 8-bit DC differentials of one MB read ahead into the DC stores.
bool ReadPartitionDcs(DecoderInstance* d, int mbNum)
{
    // The luma DC store keeps two entries per MB in each block row. For example, with mbw 11 and
    // mbNum 13, x is 2 and y is 1, so Y0 sits at offset 2*blockStride + 4.
    const int mbw = d->mbWidth;
    const int x = mbNum % mbw;
    const int y = mbNum / mbw;
    int16_t* luma = d->lumaDcStore + y * 2 * d->blockStride + x * 2;
    // The slot order Y0, Y1, Y2, Y3, Cb, Cr is the same block numbering that DecodeIntraBlocks
    // uses for dcPos. That is where it later reads these differentials as `diff` when bPartitionDc
    // is set.
    int16_t* slots[6] = {luma, luma + 1, luma + d->blockStride, luma + d->blockStride + 1,
                         d->cbDcStore + mbNum, d->crDcStore + mbNum};
    for (int b = 0; b < 6; ++b) {
        const int v = ReadIntraDc(&d->reader, b >= 4);
        // A 32768 from ReadIntraDc is treated as a failed read. The DCs already stored for this
        // MB's earlier blocks are left in place.
        if (v == 32768)
            return false;
        *slots[b] = int16_t(v);
    }
    return true;
}

constexpr uint32_t kDcMarker = 0x6B001; // 110 1011 0000 0000 0001
constexpr int kDcMarkerBits = 19;

// Layout of a partition word: flags sit in bits 0..3, the chroma CBP in bits 4..5 and the inverted
// CBPY in bits 6..9. Shifting right by PW_CBP_SHIFT and masking with 63 therefore yields the same
// cbp layout the simple loop builds.
enum {
    PW_NOT_CODED = 1,
    PW_MCSEL = 2,
    PW_AC_PRED = 4,
    PW_DC_VLC = 8,
    PW_CBP_SHIFT = 4,
};

}  // namespace

// In partitioned decoding these six slots hold the first partition's DC differentials.
// DecodeIntraBlocks overwrites them with reconstructed DCs, so saving them lets a failed MB get
// its differentials back for concealment.
PartitionDcs SavePartitionDcs(const DecoderInstance* d)
{
    const int16_t* luma = d->lumaDcCursor;
    const int bs = d->blockStride;
    return PartitionDcs{{luma[0], luma[1], luma[bs], luma[bs + 1], *d->cbDcCursor, *d->crDcCursor}};
}

void RestorePartitionDcs(DecoderInstance* d, const PartitionDcs& dcs)
{
    int16_t* luma = d->lumaDcCursor;
    const int bs = d->blockStride;
    luma[0] = dcs.v[0];
    luma[1] = dcs.v[1];
    luma[bs] = dcs.v[2];
    luma[bs + 1] = dcs.v[3];
    *d->cbDcCursor = dcs.v[4];
    *d->crDcCursor = dcs.v[5];
}

// With field DCT, Y0 and Y1 fill even lines and Y2 and Y3 fill odd lines, using a doubled stride.
// Otherwise the four luma blocks are the frame's 8x8 quadrants. Chroma uses half the luma stride.
void PutIntraMacroblock(DecoderInstance* d, int fieldDct)
{
    const int stride = d->stride;
    int16_t* blocks = d->blockBuffer;
    uint8_t* y = d->curY;
    if (fieldDct) {
        IdctPut(y, blocks, 2 * stride, d->blockPattern[0]);
        IdctPut(y + 8, blocks + 64, 2 * stride, d->blockPattern[1]);
        IdctPut(y + stride, blocks + 128, 2 * stride, d->blockPattern[2]);
        IdctPut(y + stride + 8, blocks + 192, 2 * stride, d->blockPattern[3]);
    } else {
        IdctPut(y, blocks, stride, d->blockPattern[0]);
        IdctPut(y + 8, blocks + 64, stride, d->blockPattern[1]);
        IdctPut(y + 8 * stride, blocks + 128, stride, d->blockPattern[2]);
        IdctPut(y + 8 * stride + 8, blocks + 192, stride, d->blockPattern[3]);
    }
    IdctPut(d->curU, blocks + 256, stride / 2, d->blockPattern[4]);
    IdctPut(d->curV, blocks + 320, stride / 2, d->blockPattern[5]);
}

// qp carries from MB to MB. The DC VLC decision uses the quantiser before this MB's dquant, except
// for a packet's first MB. For example, qp 10 with +2 decodes blocks at 12 but compares 10 with
// intraDcThreshold.
void DecodeIVopSimple(DecoderInstance* d)
{
    BitReader* r = &d->reader;
    const VolInfo* vol = d->vol;
    int qp = vol->vop_quant;
    d->bPartitionDc = 0;
    while (d->mbNum < d->mbCount) {
        if (PastEnd(r) || CheckResyncMarker(r))
            break;
        const int mcbpc = ReadMcbpcIntra(r);
        if (mcbpc < 0)
            break;
        // Stuffing advances no MB, so the next header is read for the same MB.
        if (mcbpc == MB_STUFFING << 2)
            continue;
        const int type = mcbpc >> 2;
        *d->mbTypeCursor = int8_t(type);
        d->acPredFlag = BitstreamGetBit(r);
        const int cbpy = ReadCbpy(r);
        if (cbpy < 0)
            break;
        // CBPY is inverted here. For example, a cbpy of 0 sets all four luma bits (0x3C), and the
        // chroma bits come from the low two MCBPC bits.
        const int cbp = ((15 - cbpy) << 2) | (mcbpc & 3);
        int dcQp = qp;
        if (type == MB_INTRA_Q) {
            qp = ClipQp(qp + ReadDquant(r));
            if (d->mbInPacket == 0)
                dcQp = qp;
        }
        *d->curQpCursor = uint8_t(qp);
        d->useDcVlc = dcQp < vol->intraDcThreshold;
        const int rc = d->intraBlockFn(d, qp, cbp);
        // rc is -1-b, so packetFailBlocks gets the index of the failing block. That index equals
        // the number of blocks decoded whole before it; for example, rc -3 gives 2.
        if (rc != 0) {
            d->packetFailMb = d->mbNum;
            d->packetFailBlocks = -1 - rc;
            break;
        }
        PutIntraMacroblock(d, 0);
        ZeroBlockMvs(d);
        *d->errorMapCursor = 0;
        d->cur->decodedMbs += 1;
        NextMacroblockSimple(d);
    }
}

void DecodeIVopDataPartitioned(DecoderInstance* d)
{
    BitReader* r = &d->reader;
    const VolInfo* vol = d->vol;
    const int first = d->mbNum;
    const int left = d->mbCount - first;
    FieldWord* words = d->fieldMvMap;
    int qp = vol->vop_quant;

    // First partition: MB types, quantisers and DC differentials.
    int count = 0;
    for (;;) {
        if (BitstreamBitsLeft(r) < 1)
            return;
        if (BitstreamShowBits(r, kDcMarkerBits) == kDcMarker)
            break;
        const int mcbpc = ReadMcbpcIntra(r);
        if (mcbpc < 0)
            return;
        if (mcbpc == MB_STUFFING << 2)
            continue;
        if (count >= left)
            return; // more headers than MBs left in the picture
        const int mb = first + count;
        const int type = mcbpc >> 2;
        int dcQp = qp;
        if (type == MB_INTRA_Q) {
            qp = ClipQp(qp + ReadDquant(r));
            // Only the packet's first MB takes its new quantiser for the DC VLC decision, as in
            // the simple loop.
            if (count == 0)
                dcQp = qp;
        }
        const bool dcVlc = dcQp < vol->intraDcThreshold;
        if (dcVlc && !ReadPartitionDcs(d, mb))
            return;
        d->mbTypeMap[mb] = int8_t(type);
        d->curQpMap[mb] = uint8_t(qp);
        words[count].partition = uint32_t(mcbpc & 3) << PW_CBP_SHIFT | (dcVlc ? PW_DC_VLC : 0);
        ++count;
    }
    // The DC marker is consumed here, since the loop above only peeked at it.
    BitstreamSkipBits(r, kDcMarkerBits);
    // The marker where the next MB header would start, and no MB past the
    // next packet's first: the DC partition checks.
    if (first + count <= d->packetEndMb)
        d->packetPartsEnd = first + count;

    // Second partition: ac_pred_flag and CBPY.
    for (int i = 0; i < count; ++i) {
        const int acPred = BitstreamGetBit(r);
        const int cbpy = ReadCbpy(r);
        if (cbpy < 0)
            return;
        // CBPY goes above the chroma bits, at shift PW_CBP_SHIFT + 2.
        words[i].partition |= (acPred ? PW_AC_PRED : 0) | uint32_t(15 - cbpy) << (PW_CBP_SHIFT + 2);
    }

    // Texture.
    d->bPartitionDc = 1;
    for (int i = 0; i < count; ++i) {
        const uint32_t w = words[i].partition;
        d->acPredFlag = (w & PW_AC_PRED) ? 1 : 0;
        d->useDcVlc = (w & PW_DC_VLC) ? 1 : 0;
        const int cbp = int((w >> PW_CBP_SHIFT) & 63);
        // The quantiser comes from curQpMap, which was written in the first partition; the loop's
        // qp variable no longer applies at this point.
        const int mbQp = *d->curQpCursor;
        const PartitionDcs saved = SavePartitionDcs(d);
        if (d->intraBlockFn(d, mbQp, cbp) != 0) {
            RestorePartitionDcs(d, saved);
            break;
        }
        // Marks the MB after the last one whose texture decoded whole.
        d->packetTextureMb = d->mbNum + 1;
        PutIntraMacroblock(d, 0);
        ZeroBlockMvs(d);
        *d->fieldSelectCursor = -1;
        *d->errorMapCursor = 0;
        d->cur->decodedMbs += 1;
        NextMacroblock(d);
    }
    d->bPartitionDc = 0;
}

// Bits up to the byte boundary are zero and a GOB start code follows.
static bool AtGobStart(BitReader* r)
{
    BitstreamRefill(r);
    // bitsValid & 7 is the number of bits left before the next byte boundary. For example, with k
    // = 3 the next 20 bits must be 3 zeros, 16 zeros and a 1. Skipping k leaves the reader
    // byte-aligned at the start code.
    const int k = r->bitsValid & 7;
    if (BitstreamShowBits(r, k + 17) != 1)
        return false;
    BitstreamSkipBits(r, k);
    return true;
}

void DecodeH263IPicture(DecoderInstance* d)
{
    BitReader* r = &d->reader;
    const int qpStart = d->vol->vop_quant;
    int qp = qpStart;
    while (d->mbNum < d->mbCount) {
        if (PastEnd(r))
            break;
        // A copy of the reader as it stood before this MB's header.
        d->mbStart = *r;
        const int mcbpc = ReadMcbpcIntra(r);
        if (mcbpc < 0)
            break;
        if (mcbpc == MB_STUFFING << 2)
            continue;
        const int type = mcbpc >> 2;
        *d->mbTypeCursor = int8_t(type);
        const int cbpy = ReadCbpy(r);
        if (cbpy < 0)
            break;
        const int cbp = ((15 - cbpy) << 2) | (mcbpc & 3);
        if (type == MB_INTRA_Q)
            qp = ClipQp(qp + ReadDquant(r));
        *d->curQpCursor = uint8_t(qp);
        if (DecodeIntraBlockShortHdr(d, qp, cbp) != 0)
            break;
        PutIntraMacroblock(d, 0);
        *d->errorMapCursor = 0;
        d->cur->decodedMbs += 1;
        NextMacroblockSimple(d);
        // An mbX of 0 after advancing means a row has just ended. The loop stops at a GOB start
        // code and leaves the reader there, and it skips this check after the picture's last MB.
        if (d->mbX == 0 && d->mbNum < d->mbCount && AtGobStart(r))
            break;
    }
}

}  // namespace dec
