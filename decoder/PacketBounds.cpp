// Bounds of one MPEG-4 video packet and the check of its end. Before the
// slice decoder runs, the byte where the next resync marker or start code
// begins is found and the reader is held to it (bits past it read as zero).
// A packet that does not end exactly there (its last MB just before the
// stuffing ahead of the marker, no MB past the next header's first) is
// damaged: it is taken back and marked lost, the packet header parser
// conceals it and the next packet decodes from its own marker. One that ends
// there with fewer MBs than the next header says is marked lost, its MBs
// kept where they join the MBs around them.
// A data-partitioned packet whose motion or DC partition checked is
// concealed from it at once.
#include <cstring>

#include "decoder/DecoderInternal.h"

namespace dec {
namespace {

long Position(const BitReader* r)
{
    return 8L * long(r->ptr - r->start) - r->bitsValid;
}

void Seek(BitReader* r, long bit)
{
    r->ptr = r->start + bit / 8;
    r->cache = 0;
    r->bitsValid = 0;
    BitstreamSkipBits(r, int(bit & 7));
}

// The first byte from `from` where a start code or a resync marker of
// `markerLength` bits begins, or end; *nextMb gets the MB number after the
// marker (mbCount at a start code, -1 when it is not above `floor` or cannot
// be used). Damage that reads like a boundary is passed over: a start code
// no picture ends with, and a marker right after a zero byte (24 zero bits
// or more, which no packet's codes and stuffing give) unless the marker
// after it names a later MB. Taken as the packet's end, a false marker would
// let the damage run on over the packets up to its MB number.
const uint8_t* FindBoundary(const DecoderInstance* d, const uint8_t* from, const uint8_t* end, int* nextMb,
                            int floor, bool lookPast = true)
{
    const int markerLength = d->vol->resyncMarkerLength;
    const int mbBits = BitLength(d->mbCount - 1);
    for (const uint8_t* p = from; end - p >= 3; ++p) {
        p = static_cast<const uint8_t*>(std::memchr(p, 0, size_t(end - p - 2)));
        if (!p)
            break;
        if (p[1] != 0)
            continue;
        if (p[2] == 1) {
            if (!EndsPicture(p + 3, end))
                continue;
            *nextMb = d->mbCount;
            return p;
        }
        if (end - p >= 4 && p[2] == 0 && p[3] == 0) {
            // 32 zero bits, more than any codes, stuffing and marker give: a
            // stretch zeroed on the card, or zero bytes padding the picture
            // up to a start code. Either way the packet's codes end here;
            // the MB number is that of the next packet past them, as the
            // zeros may have taken the start of the packets before it.
            const uint8_t* q = p + 4;
            while (q < end && *q == 0)
                ++q;
            *nextMb = -1;
            if (end - q >= 2 && q[0] == 1 && EndsPicture(q + 1, end))
                *nextMb = d->mbCount;
            else if (lookPast)
                FindBoundary(d, q, end, nextMb, floor, false);
            return p;
        }
        BitReader t;
        BitstreamInit(&t, p, uint32_t(end - p));
        if (markerLength < 17 || markerLength > 25 || BitstreamGetBits(&t, markerLength) != 1)
            continue;
        const int mb = int(BitstreamGetBits(&t, mbBits));
        const bool usable = BitstreamBitsLeft(&t) >= 0 && mb > floor && mb < d->mbCount;
        if (usable && lookPast && p > d->reader.start && p[-1] == 0) {
            int following = -1;
            FindBoundary(d, end - p > 3 ? p + 3 : end, end, &following, -1, false);
            if (following >= 0 && following <= mb)
                continue;
        }
        *nextMb = usable ? mb : -1;
        return p;
    }
    *nextMb = d->mbCount;
    return end;
}

// Bits from the reader up to the boundary are MPEG-4 stuffing: a 0, then 1s.
bool AtStuffing(BitReader* r, long boundaryBit)
{
    const long n = boundaryBit - Position(r);
    if (n < 1 || n > 8)
        return false;
    return BitstreamShowBits(r, int(n)) == (1u << (n - 1)) - 1;
}

}  // namespace

bool EndsPicture(const uint8_t* code, const uint8_t* end)
{
    return code >= end || *code <= 0x2F || (*code >= 0xB0 && *code <= 0xB6 && *code != 0xB4);
}

bool HeaderMbDamaged(const DecoderInstance* d, const uint8_t* marker, int mb)
{
    // The header's marker and MB number take more than 3 bytes.
    const uint8_t* end = d->reader.end;
    if (mb >= d->mbCount)
        return false; // a start code
    int following = -1;
    FindBoundary(d, end - marker > 3 ? marker + 3 : end, end, &following, -1);
    return following >= 0 && following <= mb;
}

void BeginPacket(DecoderInstance* d)
{
    BitReader* r = &d->reader;
    d->packetFirstMb = d->mbNum;
    d->packetDecodedMbs = d->cur->decodedMbs;
    d->dataEnd = r->end;
    const long at = Position(r);
    const uint8_t* from = r->start + (at + 7) / 8;
    int nextMb = d->mbCount;
    d->packetEnd = FindBoundary(d, from < r->end ? from : r->end, r->end, &nextMb, d->mbNum);
    d->packetEndMb = nextMb < 0 ? d->mbCount : nextMb;
    d->packetPartsEnd = d->packetFirstMb;
    d->packetDcKnown = 0;
    d->packetTextureMb = d->packetFirstMb;
    d->packetFailMb = -1;
    d->packetMarkerMb = -1;
    // The end of a chunk that does not end the picture need not end the packet.
    d->packetCheck = d->packetEnd == r->end && !d->bEndOfFrame ? 0 : (nextMb < 0 ? 1 : 2);
    // Bits past the boundary read as zero, as the marker's first 16 do.
    r->end = d->packetEnd;
    Seek(r, at);
    d->packetBits = BitstreamBitsLeft(r);
    d->packetSpareBits = -1;
}

int EndPacket(DecoderInstance* d)
{
    BitReader* r = &d->reader;
    const long boundaryBit = 8L * long(d->packetEnd - r->start);
    const long at = Position(r);
    // What follows the picture's last MB is checked only up to the next
    // byte, which its stuffing fills: a caller may hand over a picture with
    // other data after it. Codes that went on from damage to the last MB
    // seldom end just before stuffing. A marker before the data's end names
    // the next packet's first MB: codes that reached the picture's end
    // before it ran on from damage.
    const bool atPictureEnd = d->mbNum >= d->mbCount;
    const long aligned = (at & ~7L) + 8;
    const bool endsWell = !atPictureEnd || d->bShortHeader || aligned > boundaryBit || AtStuffing(r, aligned);
    const bool good = d->packetCheck == 0 ||
                      (at <= boundaryBit && endsWell && (atPictureEnd || AtStuffing(r, boundaryBit)) &&
                       (d->packetCheck == 1 || d->mbNum <= d->packetEndMb));
    r->end = d->dataEnd;
    // Codes that failed within a few bytes of the data's end were cut there:
    // what they decoded before is the coder's (see Conceal.cpp).
    constexpr long kCutBits = 256;
    d->cutAtEnd |= !good && !d->vol->data_partitioned && d->packetEnd == d->dataEnd && at <= boundaryBit &&
                   boundaryBit - at < kCutBits;
    if (good) {
        Seek(r, at);
        // Fewer MBs than the next header says (and that header's MB number
        // not damaged itself): a packet lost whole after this one, or damage
        // the codes resynchronised from. The MBs count as lost; their
        // pictures stay unless they step far from the MBs around them. A
        // data-partitioned packet whose partitions held every MB up to that
        // header lost nothing after it: its texture ran short from damage,
        // and its MBs are suspects, rebuilt from their partitions where the
        // damage reached them.
        if (d->packetCheck == 2 && d->mbNum < d->packetEndMb && d->mbNum > d->packetFirstMb &&
            !HeaderMbDamaged(d, d->packetEnd, d->packetEndMb)) {
            const bool partsWhole = d->vol->data_partitioned && d->packetPartsEnd >= d->packetEndMb;
            // A plain packet that runs to the data's end was cut there: its
            // last MB's codes may have ended by chance just before the cut,
            // and it is weighed as unsure. (A partitioned one's checks hold.)
            const int last = d->packetEnd == d->dataEnd && !d->vol->data_partitioned ? d->mbNum - 1 : d->mbNum;
            MarkSuspect(d, d->packetFirstMb, last, !partsWhole);
            MarkSuspect(d, last, d->mbNum, false);
            d->cur->decodedMbs = d->packetDecodedMbs;
            if (d->mbNum < d->packetPartsEnd) {
                SeekPacketMacroblock(d, d->mbNum);
                ConcealFromPartitions(d, d->packetPartsEnd);
            }
            return 0;
        }
        // A plain packet that ends at zeroed bytes (a stretch lost on the
        // card) may have lost its last MB's tail: what is left of its codes
        // reads as a whole MB and stuffing by chance (one stuffing bit is a
        // 0). That MB is kept unless it steps far from the MBs decoded
        // around. In an intra picture only under a decoded MB: a fill from
        // the left and below alone repeats their edges, and joins them
        // better than a detailed MB that is right.
        const uint8_t* z = d->packetEnd;
        const int type = d->vol->vop_coding_type;
        const int above = d->mbNum - 1 - d->mbWidth;
        if ((type == VOP_P || type == VOP_S || (type == VOP_I && above >= 0 && d->errorMap[above] == 0)) &&
            !d->vol->data_partitioned && d->packetCheck != 0 && d->mbNum > d->packetFirstMb && d->dataEnd - z >= 4 &&
            ZeroedWord(z))
            MarkSuspect(d, d->mbNum - 1, d->mbNum, true);
        return 1;
    }
    // Damage shows after it happens: the MBs decoded up to the one before
    // that point keep their pictures but count as lost; from there on the
    // packet is concealed.
    // An MB of a plain packet that read past the packet's end ran out of
    // data (a stretch lost from the packet's tail): the MBs before it were
    // read whole, and are kept unless they step far from the MBs decoded
    // around them. (A data-partitioned packet's texture runs to its end
    // from damage as well, having no header to fail.)
    const int first = d->packetFirstMb;
    const bool ranOut = at > boundaryBit && !d->vol->data_partitioned;
    int keep = ranOut ? d->mbNum : d->mbNum - 1 > first ? d->mbNum - 1 : first;
    // An escape whose marker bit read 0 is where the damage showed first when
    // the codes failed later, short of the next header's MB (codes that ran
    // in step up to it lost no more than the escape's fixed-length bits).
    // It counts only more than a row before the failure: the MBs within a
    // row of it border the MBs concealed after it and are weighed by them.
    if (d->packetMarkerMb >= 0 && d->packetMarkerMb < d->mbNum - d->mbWidth && d->mbNum < d->packetEndMb)
        keep = d->packetMarkerMb - 1 > first ? d->packetMarkerMb - 1 : first;
    if (d->packetCheck == 2 && keep > d->packetEndMb)
        keep = d->packetEndMb; // MBs past the next header's first are not this packet's
    const FrameRecord* from = d->vol->vop_coding_type == VOP_B ? d->bwdRef : d->fwdRef;
    if (from != d->cur && d->mbNum > keep)
        std::memcpy(d->errorMap + keep, from->errorMap + keep, size_t(d->mbNum - keep));
    MarkSuspect(d, first, keep, ranOut);
    d->cur->decodedMbs = d->packetDecodedMbs;
    if (ranOut && keep == d->mbNum && d->packetFailMb == keep && !d->vol->interlaced)
        KeepWholeBlocks(d, d->packetFailBlocks);
    if (keep < d->packetPartsEnd) {
        SeekPacketMacroblock(d, keep);
        ConcealFromPartitions(d, d->packetPartsEnd);
    } else {
        SeekMacroblock(d, keep);
    }
    Seek(r, boundaryBit);
    return 0;
}

}  // namespace dec
