// Picture-level decode control: the MPEG-4 and H.263 state machines, the
// work-array layout after a VOL or a size change, frame-buffer rotation and
// the per-VOP set-up.
#include <cstring>

#include "decoder/DecoderInternal.h"
#include "decoder/Interpolate.h"

namespace dec {
namespace {

// Reported by both state machines when SetupVolBuffers refuses the size read from a header.
constexpr const char* kSizeError =
    "Error : VOL width/height is zero or larger than uMaxDecodableWidth/Height\n";

// Rounds p up to the next multiple of a, which must be a power of two; an address already aligned
// is kept. Example: 0x1003 with a = 16 gives 0x1010.
inline uint8_t* AlignUp(uint8_t* p, uintptr_t a)
{
    return reinterpret_cast<uint8_t*>((reinterpret_cast<uintptr_t>(p) + a - 1) & ~(a - 1));
}

// Work arrays are laid out for the current VOL size (and only then used).
bool BuffersMatchVol(const DecoderInstance* d)
{
    const VolInfo* vol = d->vol;
    // mbCount 0 marks a failed or absent layout. The sizes are compared rounded up to whole
    // macroblocks, as SetupVolBuffers stores them: a width of 180 matches a stride of 192.
    return d->mbCount > 0 && d->stride == ((vol->video_object_layer_width + 15) & ~15) &&
           d->alignedHeight == ((vol->video_object_layer_height + 15) & ~15);
}

// End of the chunk: a picture delivered whole is finished by concealment.
int EndRule(DecoderInstance* d)
{
    // Only a chunk the caller flagged as ending a picture, with that picture still being decoded,
    // closes it; 1 reports a picture ready, 0 none.
    if (d->bEndOfFrame && (d->state == STATE_PICTURE || d->state == STATE_RESYNC)) {
        ConcealLostMacroblocks(d, d->mbCount);
        d->state = STATE_BETWEEN;
        return 1;
    }
    return 0;
}

// After the work arrays are laid out again (a new size, or a size that could
// not be set up before): the pictures decoded before lost their maps and can
// be neither references nor output, and output times count again.
void ForgetPictures(DecoderInstance* d)
{
    // codingType -1 is what DEC_Decode and the resize hold-back test to tell that a record holds
    // no picture.
    for (uint32_t i = 0; i < d->uFrmBufferNum; ++i)
        d->frames[i].codingType = -1;
    d->bTimeRestart = 1;
}

}  // namespace

int DivSigned(int a, int b)
{
    // Magnitudes are divided unsigned, so INT_MIN has one, and the quotient truncates toward zero.
    // Example: -7 / 2 gives 7 / 2 = 3, then -3.
    const bool negative = (a < 0) != (b < 0);
    const uint32_t ua = a < 0 ? 0u - uint32_t(a) : uint32_t(a);
    const uint32_t ub = b < 0 ? 0u - uint32_t(b) : uint32_t(b);
    const uint32_t q = ub == 0 ? 0xFFFFFFFFu : ua / ub; // 0: -1 before the sign
    return int(negative ? 0u - q : q);
}

// r is used as a 16-bit fixed-point reciprocal of b. Example: a = 3, b = 3, r = 21845 gives (3 *
// 21845) >> 16 = 0, and 3 - 0 >= 3 lifts it to 1. Any |a| above 65535, or b outside 1..65535,
// takes the exact division instead.
int DivByReciprocal(int a, int b, int r)
{
    const int64_t ua = a < 0 ? -int64_t(a) : int64_t(a);
    if (ua <= 65535 && b > 0 && b <= 65535) {
        int64_t q = (ua * r) >> 16;
        // The reciprocal may land one off either way: correct to the exact quotient.
        if (ua - q * b >= b)
            q += 1;
        else if (q * b > ua)
            q -= 1;
        return int(a < 0 ? -q : q);
    }
    return DivSigned(a, b);
}

// Divides by 2^n, rounding halves away from zero the same way for both signs. Example: v = 5 or -5
// with n = 1 gives 3 or -3.
int RoundShift(int v, int n)
{
    if (n <= 0)
        return v;
    const int64_t mag = ((v < 0 ? -int64_t(v) : int64_t(v)) + (int64_t(1) << (n - 1))) >> n;
    return int(v < 0 ? -mag : mag);
}

// Carves tab 1 and tab 2 into the work arrays for the VOL's size. Any refusal sets mbCount to 0,
// so BuffersMatchVol fails and the callers lay out again on the next header. Example: 176x144
// gives 11 x 9 = 99 macroblocks.
int SetupVolBuffers(DecoderInstance* d)
{
    const VolInfo* vol = d->vol;
    const int width = vol->video_object_layer_width;
    const int height = vol->video_object_layer_height;
    if (width <= 0 || height <= 0 || uint32_t(width) > d->uMaxDecodableWidth ||
        uint32_t(height) > d->uMaxDecodableHeight) {
        d->mbCount = 0;
        return -1;
    }
    const int mbw = (width + 15) / 16;
    const int mbh = (height + 15) / 16;
    const int mbCount = mbw * mbh;

    // Tab 1: fixed work areas, DC stores, AC stores.
    uint8_t* p = AlignUp(static_cast<uint8_t*>(d->tabBase[1]), 16);
    uint8_t* end1 = static_cast<uint8_t*>(d->tabBase[1]) + d->tabSize[1];
    int16_t* blockBuffer = reinterpret_cast<int16_t*>(p);
    p += WORK_BLOCK_BYTES;
    uint8_t* predBuffer = p;
    p += WORK_PRED_BYTES;
    uint8_t* edgeBuffer = p;
    p += WORK_EDGE_BYTES;
    uint8_t* qpelScratch = p;
    p += WORK_QPEL_BYTES;
    // Per macroblock: 8 bytes of luma DC (four int16) and 2 bytes each of Cb and Cr DC, the chroma
    // stores with one spare int16. The AC row store takes 64 bytes per macroblock column.
    int16_t* lumaDc = reinterpret_cast<int16_t*>(p);
    p += 8 * mbCount;
    int16_t* cbDc = reinterpret_cast<int16_t*>(p);
    p += 2 * mbCount + 2;
    int16_t* crDc = reinterpret_cast<int16_t*>(p);
    p += 2 * mbCount + 2;
    int16_t* acRow = reinterpret_cast<int16_t*>(p);
    p += 64 * mbw;
    int16_t* acCol = reinterpret_cast<int16_t*>(p);
    p += 64;
    // Only the end is checked, before anything is stored in d, so a refused layout leaves the old
    // pointers in place but mbCount 0.
    if (p > end1) {
        d->mbCount = 0;
        return -1;
    }

    // Tab 2: per-MB maps, each from a multiple of 4.
    uint8_t* q = AlignUp(static_cast<uint8_t*>(d->tabBase[2]), 4);
    uint8_t* end2 = static_cast<uint8_t*>(d->tabBase[2]) + d->tabSize[2];
    int8_t* mbTypeMap = reinterpret_cast<int8_t*>(q);
    q = AlignUp(q + mbCount, 4);
    uint8_t* qpA = q;
    q = AlignUp(q + mbCount, 4);
    uint8_t* qpB = q;
    q = AlignUp(q + mbCount, 4);
    DecMv* blockMv = reinterpret_cast<DecMv*>(q);
    q = AlignUp(q + 16 * mbCount, 4);
    DecMv* pastMv = reinterpret_cast<DecMv*>(q);
    q = AlignUp(q + 16 * mbCount, 4);
    FieldWord* fieldMv = reinterpret_cast<FieldWord*>(q);
    q = AlignUp(q + 4 * mbCount, 4);
    int8_t* fieldSelect = reinterpret_cast<int8_t*>(q);
    q += mbCount;
    int8_t* pastType = reinterpret_cast<int8_t*>(q);
    q += mbCount;
    if (q > end2) {
        d->mbCount = 0;
        return -1;
    }

    // Published only after both tabs fit.
    d->mbWidth = mbw;
    d->gobMbWidth = mbw;
    d->mbCount = mbCount;
    d->blockStride = 2 * mbw;
    d->stride = mbw * 16;
    d->alignedHeight = mbh * 16;
    // Offsets in the block grid that is 2 * mbw blocks wide, like blockStride: the row below, and
    // one further right.
    d->lumaDcBelow = 2 * mbw;
    d->lumaDcBelowRight = 2 * mbw + 1;
    // These offsets depend on mbw, so they are rebuilt with each layout. For mbw 11, 2 - 4 * mbw
    // is -42.
    const int cand[12] = {-3, 2 - 4 * mbw, 6 - 4 * mbw, -1, 2 - 4 * mbw, 5 - 4 * mbw,
                          -3, -2,          -1,          -1, -2,          -3};
    std::memcpy(d->mvCandidate, cand, sizeof(cand));

    d->blockBuffer = blockBuffer;
    d->predBuffer = predBuffer;
    d->edgeBuffer = edgeBuffer;
    d->qpelScratch = qpelScratch;
    d->lumaDcStore = lumaDc;
    d->cbDcStore = cbDc;
    d->crDcStore = crDc;
    d->acRowStore = acRow;
    d->acColStore = acCol;
    // Points at the current record's map until SetupVop repoints it for each picture.
    d->errorMap = d->cur->errorMap;
    d->mbTypeMap = mbTypeMap;
    d->prevQpMap = qpA;
    d->curQpMap = qpB;
    d->blockMvMap = blockMv;
    d->pastMvMap = pastMv;
    d->pastTypeMap = pastType;
    d->fieldMvMap = fieldMv;
    d->fieldSelectMap = fieldSelect;

    // Every record's map is reset, because the maps are sized for the largest picture and could
    // still hold entries laid out for an earlier size.
    for (uint32_t i = 0; i < d->uFrmBufferNum; ++i)
        std::memset(d->frames[i].errorMap, 255, size_t(mbCount));
    std::memset(mbTypeMap, MB_NOT_CODED, size_t(mbCount));
    std::memset(pastType, MB_NOT_CODED, size_t(mbCount));
    // Both QP maps start at the VOL's quantiser, or 1 if that is not positive, since SetupVop
    // swaps them.
    std::memset(qpA, vol->vop_quant > 0 ? vol->vop_quant : 1, size_t(mbCount));
    std::memset(qpB, vol->vop_quant > 0 ? vol->vop_quant : 1, size_t(mbCount));
    std::memset(blockMv, 0, size_t(mbCount) * 4 * sizeof(DecMv));
    std::memset(pastMv, 0, size_t(mbCount) * 4 * sizeof(DecMv));
    std::memset(fieldMv, 0, size_t(mbCount) * sizeof(FieldWord));
    std::memset(fieldSelect, -1, size_t(mbCount));

    // Interlace, quarter-pel or sprite_enable 2 selects the general slice decoders below.
    d->bAdvancedTools = vol->interlaced || vol->quarter_sample || vol->sprite_enable == 2;

    // Slice decoders.
    if (vol->data_partitioned) {
        d->decodeIVop = DecodeIVopDataPartitioned;
        d->decodePVop = DecodePVopDataPartitioned;
        d->decodeBVop = DecodeBVopAdvanced;
    } else if (!d->bAdvancedTools) {
        d->decodeIVop = DecodeIVopSimple;
        d->decodePVop = DecodePVopSimple;
        d->decodeBVop = DecodeBVopSimple;
    } else {
        d->decodeIVop = DecodeVopAdvanced;
        d->decodePVop = DecodeVopAdvanced;
        d->decodeBVop = DecodeBVopAdvanced;
    }
    SeekMacroblock(d, 0);
    return 0;
}

void RotateFrameBuffers(DecoderInstance* d)
{
    // Steps on cyclically to the first record that is neither reference. DEC_Init demands at least
    // three records, so one is always found within n steps.
    const int n = int(d->uFrmBufferNum);
    FrameRecord* f = d->frames + d->nextBuffer;
    for (int i = 0; i < n; ++i) {
        d->nextBuffer = (d->nextBuffer + 1) % n;
        f = d->frames + d->nextBuffer;
        if (f != d->fwdRef && f != d->bwdRef)
            break;
    }
    const bool isB = d->vol->vop_coding_type == VOP_B;
    // With deblocking, an anchor is decoded into the record that leaves the reference pair (the
    // old fwdRef), and the free record becomes outPlanes, the planes DEC_Decode returns after
    // DeblockFrame.
    if (d->bDeblock) {
        if (!isB) {
            FrameRecord* oldFwd = d->fwdRef;
            d->outPlanes = f;
            d->fwdRef = d->bwdRef;
            d->cur = oldFwd;
            d->bwdRef = oldFwd;
            d->outRec = (d->bLowDelay || d->bReset) ? d->cur : d->fwdRef;
        } else {
            d->cur = f;
            d->outRec = f;
            d->outPlanes = f;
        }
        return;
    }
    // Without deblocking, an anchor shifts bwdRef into fwdRef and becomes bwdRef. A B-VOP uses the
    // free record and leaves both references unchanged.
    d->cur = f;
    if (!isB) {
        d->fwdRef = d->bwdRef;
        d->bwdRef = f;
    }
    // Low delay, a reset or a B-VOP outputs the picture just decoded; otherwise the previous
    // anchor goes out, one picture behind. Example: decoding P1 after I0 outputs I0.
    if (d->bLowDelay || d->bReset || isB) {
        d->outRec = f;
        d->outPlanes = f;
    } else {
        d->outRec = d->fwdRef;
        d->outPlanes = d->fwdRef;
    }
}

// Per-picture set-up, after the headers are parsed and before any slice is decoded: rotates
// records, shifts the maps, seeds the error map, chooses the pixel and block routines and derives
// the temporal distances.
void SetupVop(DecoderInstance* d)
{
    VolInfo* vol = d->vol;
    RotateFrameBuffers(d);
    d->cur->decodedMbs = 0;
    d->cur->codingType = vol->vop_coding_type;

    // No swap after a B-VOP: the next picture overwrites the B-VOP's QP map, so prevQpMap always
    // holds the last anchor's.
    if (d->prevCodingType != VOP_B) {
        uint8_t* t = d->prevQpMap;
        d->prevQpMap = d->curQpMap;
        d->curQpMap = t;
    }
    // An anchor's vectors and MB types overwrite the past anchor's, which
    // concealment compares them with to tell whether the motion held.
    // (No maps before a VOL has set them up.)
    if (vol->vop_coding_type != VOP_B && d->pastMvMap) {
        std::memcpy(d->pastMvMap, d->blockMvMap, size_t(d->mbCount) * 4 * sizeof(DecMv));
        std::memcpy(d->pastTypeMap, d->mbTypeMap, size_t(d->mbCount));
    }
    d->pastStoodStill = 0;
    d->cutAtEnd = false;
    d->prevCodingType = vol->vop_coding_type;
    // The picture's map starts as the one its prediction descends from: the
    // past anchor's for an anchor, the future anchor's for a B-VOP.
    const FrameRecord* from = vol->vop_coding_type == VOP_B ? d->bwdRef : d->fwdRef;
    // The copy is skipped when both are the same record, since memcpy must not overlap.
    if (from != d->cur)
        std::memcpy(d->cur->errorMap, from->errorMap, size_t(d->mbCount));
    d->errorMap = d->cur->errorMap;
    SeekMacroblock(d, 0);

    d->copyBlockFn = CopyBlock8;
    // The VOP's rounding type selects the half-pel interpolators.
    const PixelFn* half = vol->vop_rounding_type == 1 ? kHalfPelRound1 : kHalfPelRound0;
    for (int i = 0; i < 3; ++i)
        d->halfPelFn[i] = half[i];
    for (int i = 0; i < 4; ++i)
        d->averageFn[i] = kAverageFns[i];

    // Short-header pictures keep only their increment and take no distances or RVLC choice.
    if (d->bShortHeader) {
        d->cur->increment = vol->vop_time_increment;
        d->intraBlockFn = DecodeIntraBlockShortHdr;
        d->interBlockFn = DecodeInterBlockShortHdr;
        return;
    }

    d->cur->increment = vol->vop_time_increment;
    d->cur->seconds = d->vopSeconds;
    const int R = vol->vop_time_increment_resolution;
    // Damaged time stamps may give any distance: 64-bit, kept in range.
    auto distance = [R](const FrameRecord* to, const FrameRecord* from) {
        const int64_t v = (int64_t(to->seconds) - from->seconds) * R + int64_t(to->increment) -
                          from->increment;
        return int(v < -(1 << 24) ? -(1 << 24) : (v > (1 << 24) ? (1 << 24) : v));
    };
    if (vol->vop_coding_type == VOP_P || vol->vop_coding_type == VOP_S) {
        d->pastSpan = d->curSpan;
        // After rotation, fwdRef is the previous anchor. Its distance is 0 when it is the current
        // record itself.
        d->curSpan = d->fwdRef != d->cur ? distance(d->cur, d->fwdRef) : 0;
    } else if (vol->vop_coding_type == VOP_B) {
        // trd spans the two anchors and trb runs from the past anchor to this B-VOP. trdInv =
        // 65535 / trd truncated: trd 3 gives 21845.
        d->trd = distance(d->bwdRef, d->fwdRef);
        d->trb = distance(d->cur, d->fwdRef);
        d->trdInv = DivSigned(65535, d->trd);
        if (vol->interlaced) {
            // trdFirst is taken from the first B-VOP that finds it 0 and then kept. Field
            // distances are twice a rounded quotient. Example: trdFirst 2 with trd 3 gives 2 * ((3
            // + 1) / 2) = 4.
            if (d->trdFirst == 0)
                d->trdFirst = d->trb;
            d->trbField = 2 * DivSigned(d->trb + d->trdFirst / 2, d->trdFirst);
            d->trdField = 2 * DivSigned(d->trd + d->trdFirst / 2, d->trdFirst);
        }
    }

    // B-VOPs never use the RVLC routines; they fall to the quantiser choice.
    if (vol->reversible_vlc && vol->vop_coding_type != VOP_B) {
        d->intraBlockFn = DecodeIntraBlockRvlc;
        d->interBlockFn = DecodeInterBlockRvlc;
    } else if (vol->quant_type == 1) {
        d->intraBlockFn = DecodeIntraBlockMpegQuant;
        d->interBlockFn = DecodeInterBlockMpegQuant;
    } else {
        d->intraBlockFn = DecodeIntraBlockH263Quant;
        d->interBlockFn = DecodeInterBlockH263Quant;
    }
}

void CopyNotCodedVop(DecoderInstance* d)
{
    // A not-coded VOP repeats the forward reference. Its decoded count and QP map are copied even
    // when it shares that record.
    d->cur->decodedMbs = d->fwdRef->decodedMbs;
    std::memcpy(d->curQpMap, d->prevQpMap, size_t(d->mbCount));
    if (d->cur == d->fwdRef)
        return;
    std::memcpy(d->cur->errorMap, d->fwdRef->errorMap, size_t(d->mbCount));
    // Planes are taken as packed at stride mbw * 16 over mbh * 16 rows. Example: 176x144 gives
    // 25344 luma and 6336 bytes per chroma plane.
    const size_t luma = size_t(d->mbCount) * 256;
    const size_t chroma = size_t(d->mbCount) * 64;
    std::memcpy(d->cur->pY, d->fwdRef->pY, luma);
    std::memcpy(d->cur->pU, d->fwdRef->pU, chroma);
    std::memcpy(d->cur->pV, d->fwdRef->pV, chroma);
}

// Runs the state machine over the chunk until a picture is ready (1) or the bits run out
// (EndRule). START/BETWEEN parse headers, PICTURE decodes one packet and any other state looks for
// the next video packet header.
int DecodeMpeg4Frame(DecoderInstance* d)
{
    BitReader* r = &d->reader;
    VolInfo* vol = d->vol;
    if (BitstreamBitsLeft(r) < 1)
        return EndRule(d);
    for (;;) {
        switch (d->state) {
        case STATE_START:
        case STATE_BETWEEN: {
            const int w = vol->video_object_layer_width;
            const int h = vol->video_object_layer_height;
            const bool hadBuffers = BuffersMatchVol(d);
            // The reader, time bases and size are saved before parsing so a resize can be undone.
            const BitReader headerStart = *r;
            const int timeBase = d->timeBase;
            const int lastTimeBase = d->lastTimeBase;
            const int found = ParseFrameHeaders(d, d->msgCallback);
            const bool resized = hadBuffers && (w != vol->video_object_layer_width ||
                                                h != vol->video_object_layer_height);
            // A resize is held back only if the old layout matched, no hold-back is already
            // pending, output is reordered and bwdRef holds a picture. The flag lets the repeated
            // headers pass on the next call.
            if (resized && !d->bResizeOutput && !d->bLowDelay && d->bwdRef->codingType >= 0) {
                // The held-back anchor goes out first at its own size; the
                // caller feeds the headers of the new size again.
                vol->video_object_layer_width = w;
                vol->video_object_layer_height = h;
                *r = headerStart;
                d->timeBase = timeBase;
                d->lastTimeBase = lastTimeBase;
                d->outRec = d->bwdRef;
                d->outPlanes = d->bwdRef;
                d->bResizeOutput = 1;
                return 1;
            }
            d->bResizeOutput = 0;
            // The size also counts as changed when it is unchanged but never laid out, for example
            // after an earlier refusal.
            const bool changed = w != vol->video_object_layer_width ||
                                 h != vol->video_object_layer_height ||
                                 (vol->video_object_layer_width != 0 && !BuffersMatchVol(d));
            // On refusal the state stays as it is and parsing goes on with the remaining bits.
            if (changed && SetupVolBuffers(d) != 0) {
                DEC_MSG(d->msgCallback, kSizeError);
                break;
            }
            if (changed)
                ForgetPictures(d);
            // A not-coded VOP in a packed bitstream is skipped without set-up. Otherwise it copies
            // the forward reference and is ready at once.
            if (found && !(vol->bNotCoded && vol->bPackedBitstream)) {
                SetupVop(d);
                if (vol->bNotCoded) {
                    CopyNotCodedVop(d);
                    return 1;
                }
                d->state = STATE_PICTURE;
            }
            break;
        }
        case STATE_PICTURE: {
            StartPacket(d);
            BeginPacket(d);
            // P- and S-VOPs both use decodePVop. The pointers are null only until a layout has
            // succeeded.
            SliceDecodeFn slice = vol->vop_coding_type == VOP_I   ? d->decodeIVop
                                  : vol->vop_coding_type == VOP_B ? d->decodeBVop
                                                                  : d->decodePVop;
            if (slice)
                slice(d);
            EndPacket(d);
            // A picture is complete once the slice decoder has reached the last macroblock.
            // Otherwise resynchronisation looks for the next packet header.
            if (d->mbNum >= d->mbCount) {
                d->state = STATE_BETWEEN;
                return 1;
            }
            d->state = STATE_RESYNC;
            break;
        }
        default: {
            // 1 ends the picture as ready and 0 resumes decoding at the new packet. Any other
            // value leaves the state as it is while bits remain.
            const int rc = ParseVideoPacketHeader(d);
            if (rc == 1) {
                d->state = STATE_BETWEEN;
                return 1;
            }
            if (rc == 0)
                d->state = STATE_PICTURE;
            break;
        }
        }
        if (BitstreamBitsLeft(r) < 1)
            return EndRule(d);
    }
}

int DecodeH263Frame(DecoderInstance* d)
{
    // The H.263 counterpart: a picture header for each picture and GOB headers for
    // resynchronisation. There is no resize hold-back, because DEC_Init forces low delay for short
    // headers.
    BitReader* r = &d->reader;
    VolInfo* vol = d->vol;
    while (BitstreamBitsLeft(r) >= 1) {
        switch (d->state) {
        case STATE_START:
        case STATE_BETWEEN: {
            const int w = vol->video_object_layer_width;
            const int h = vol->video_object_layer_height;
            if (ParseH263PictureHeader(vol, r, d->msgCallback) != 0) {
                // A header refused after its size was read (damage that
                // reads like a start code, mostly) leaves the size as it
                // was: taken as a change, it dropped the reference pictures.
                vol->video_object_layer_width = w;
                vol->video_object_layer_height = h;
                break;
            }
            const bool changed = w != vol->video_object_layer_width ||
                                 h != vol->video_object_layer_height ||
                                 (vol->video_object_layer_width != 0 && !BuffersMatchVol(d));
            if (changed && SetupVolBuffers(d) != 0) {
                DEC_MSG(d->msgCallback, kSizeError);
                break;
            }
            if (changed)
                ForgetPictures(d);
            SetupVop(d);
            d->state = STATE_PICTURE;
            break;
        }
        case STATE_PICTURE: {
            StartPacket(d);
            // The packet's first macroblock, decoded count and reader position are saved so
            // FailH263Packet can take the packet back.
            d->packetFirstMb = d->mbNum;
            d->packetDecodedMbs = d->cur->decodedMbs;
            d->bGobFailed = 0;
            const BitReader start = *r;
            d->mbStart = start;
            if (vol->vop_coding_type == VOP_I)
                DecodeH263IPicture(d);
            else
                DecodeH263PPicture(d);
            if (d->mbNum >= d->mbCount) {
                EndH263Picture(d);
                d->state = STATE_BETWEEN;
                return 1;
            }
            // Codes that stopped short of a GOB start code failed.
            if (BitstreamShowBits(r, 17) != 1)
                FailH263Packet(d, start);
            d->state = STATE_RESYNC;
            break;
        }
        default: {
            const int rc = ParseH263GobHeader(d);
            if (rc == 1) {
                d->state = STATE_BETWEEN;
                return 1;
            }
            if (rc == 0)
                d->state = STATE_PICTURE;
            break;
        }
        }
    }
    return EndRule(d);
}

}  // namespace dec
