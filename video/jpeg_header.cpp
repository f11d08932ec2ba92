// Frame decoder: parsing the video's JPEG header (the marker table) and
// choosing the colour converter.
#include <cstdio>
#include <cstring>

#include "base/log.h"
#include "video/jpeg.h"

// InitJPEG copies each header segment it recognises into its record here, and a later segment of
// the same kind overwrites the earlier one. Quantisation and Huffman segments may repeat, so their
// handlers move the contents into the decoder at once; the frame and scan records are examined
// after the walk.
JpegBlockMarker Block_SOI;
JpegBlockMarker Block_EOI;
JpegBlockDQT Block_DQT;
JpegBlockDHT Block_DHT;
JpegBlockSOF Block_SOF;
JpegBlockAPP0 Block_APP0;
JpegBlockSOS Block_SOS;

// One buffer serves every entry of Marker, so its contents last only until the next segment and a
// handler must copy what it keeps.
uint8_t markerdata[JPEG_MARKERDATA];
// Bytes of markerdata the current segment filled (its variable part).
static int32_t jpeg_mDataLength;

// The second column counts the length field but not the marker code, so it is the record's size
// less 2: for 0xFFC4 that is 2 + 1 + 16 = 19. InitJPEG copies that many bytes into the record, so
// a changed record needs a changed count. Entries without a handler are only stored.
JpegMarker Marker[7] = {
    {&Block_SOI, 0, 0xFFD8, markerdata, nullptr},
    {&Block_DQT, 3, 0xFFDB, markerdata, Init_DQT},
    {&Block_DHT, 19, 0xFFC4, markerdata, Init_DHT},
    {&Block_SOF, 17, 0xFFC0, markerdata, nullptr},
    {&Block_APP0, 16, 0xFFE0, markerdata, nullptr},
    {&Block_SOS, 12, 0xFFDA, markerdata, nullptr},
    {&Block_EOI, 0, 0xFFD9, markerdata, nullptr},
};

JpegDecoder jpeg;
// Null until JPEG_SetConverter receives a mode from 1 to 4.
int (*ColorConvert)(JpegDecoder* jpeg, GfxPage* page) = nullptr;

// The file's 16-bit fields are big-endian; the records hold host order.
static void FromBigEndian(void* field)
{
    // Copying bytes avoids unaligned access to the packed records, and building the value by
    // shifts works on any host: bytes 01 40 become 320. On a little-endian host a second call on
    // the same field would swap it back.
    uint8_t b[2];
    std::memcpy(b, field, 2);
    const uint16_t v = uint16_t((b[0] << 8) | b[1]);
    std::memcpy(field, &v, 2);
}

// Chooses the fields to convert by the marker at the start of the record, which InitJPEG has
// already stored in host order. Returns the segment length, or 0 for codes that have none. Run it
// once per copied record.
int FixStruct(void* block)
{
    uint16_t marker;
    std::memcpy(&marker, block, 2);
    auto* bytes = static_cast<uint8_t*>(block);
    switch (marker) {
    case 0xFFDB:
    case 0xFFC4:
        FromBigEndian(bytes + 2);
        break;
    case 0xFFC0: {
        auto* sof = static_cast<JpegBlockSOF*>(block);
        FromBigEndian(&sof->length);
        FromBigEndian(&sof->height);
        FromBigEndian(&sof->width);
        break;
    }
    case 0xFFE0: {
        auto* app = static_cast<JpegBlockAPP0*>(block);
        FromBigEndian(&app->length);
        FromBigEndian(&app->version);
        FromBigEndian(&app->xdensity);
        FromBigEndian(&app->ydensity);
        break;
    }
    case 0xFFDA:
        FromBigEndian(bytes + 2);
        break;
    default:
        return 0;  // start and end of image, unknown codes: no length field
    }
    uint16_t length;
    std::memcpy(&length, bytes + 2, 2);
    return length;
}

// Copies one quantisation table into the decoder. An unusable segment is logged and leaves the
// stored table as it was; the result is 1 either way.
int Init_DQT(JpegMarker* entry, JpegDecoder* jp)
{
    const int t = static_cast<JpegBlockDQT*>(entry->block)->table & 15;
    if (t > 1) {
        // Only tables 0 (luminance) and 1 (chrominance) are used.
        GLogging(LOG_ERR, "JPEG! Quantisation table %i out of range, segment ignored.\n", t);
        return 1;
    }
    if (jpeg_mDataLength < 64) {
        GLogging(LOG_ERR, "JPEG! Quantisation table %i has %i of 64 values, segment ignored.\n", t,
                 int(jpeg_mDataLength));
        return 1;
    }
    // The file lists values in zig-zag order while qtable is in natural order, so value 2 goes to
    // index 8, the start of the second row.
    for (int k = 0; k < 64; ++k)
        jp->qtable[t][JPEG_NaturalOrder[k]] = entry->data[k];
    return 1;
}

// All checks come before the first write, so an ignored segment never leaves a table half
// replaced.
int Init_DHT(JpegMarker* entry, JpegDecoder* jp)
{
    const auto* dht = static_cast<JpegBlockDHT*>(entry->block);
    const int t = dht->table & 15;
    int n = 0;
    for (int l = 0; l < 16; ++l)
        n += dht->counts[l];
    if (t > 3) {
        GLogging(LOG_ERR, "JERR_NO_HUFF_TABLE(%i)\n", t);
        return 1;
    }
    // Sixteen counts of up to 255 can add up to 4080, but values has room for 256.
    if (n > 256) {
        GLogging(LOG_ERR, "JERR_BAD_HUFF_TABLE\n");
        return 1;
    }
    // Without this test the copy would take bytes an earlier segment left in markerdata.
    if (n > jpeg_mDataLength) {
        GLogging(LOG_ERR, "JPEG! Huffman table segment holds %i of its %i values, ignored.\n",
                 int(jpeg_mDataLength), n);
        return 1;
    }
    // Table byte 0x11 selects AC table 1, and 0x01 selects DC table 1.
    JpegHuffTable* h = (dht->table & 0x10) ? &jp->acHuff[t] : &jp->dcHuff[t];
    h->bits[0] = 0;
    // The segment counts from length 1 at index 0; bits is indexed by the length itself, so
    // everything moves up by one.
    for (int l = 0; l < 16; ++l)
        h->bits[l + 1] = dht->counts[l];
    std::memset(h->values, 0, sizeof h->values);
    std::memcpy(h->values, entry->data, size_t(n));
    return 1;
}

static int Refuse(JpegDecoder* jp)
{
    jp->valid = 0;
    return 0;
}

// Start-of-frame codes other than baseline: progressive, lossless,
// extended, arithmetic and hierarchical pictures.
static bool IsOtherFrameType(int code)
{
    // The three exceptions lie in the range but are not frame types: Huffman tables, a reserved
    // code and arithmetic conditioning.
    return code >= 0xFFC1 && code <= 0xFFCF && code != 0xFFC4 && code != 0xFFC8 && code != 0xFFCC;
}

// Walks the segments up to the start of scan, filling records and tables, then checks the frame
// against the decoder's fixed planes and derives the MCU layout. valid is cleared first and set
// last, so every early return leaves the decoder marked unusable.
int InitJPEG(const uint8_t* header, int32_t size)
{
    JpegDecoder* jp = &jpeg;
    jp->soi = &Block_SOI;
    jp->dqt = &Block_DQT;
    jp->dht = &Block_DHT;
    jp->sof = &Block_SOF;
    jp->sos = &Block_SOS;
    jp->eoi = &Block_EOI;
    jp->app0 = &Block_APP0;
    jp->valid = 0;
    jp->warnedBadCode = 0;
    jp->warnedSkip = 0;
    // A null or negative-sized header becomes an empty one: the loop does not run and the
    // missing-segment check refuses it.
    if (!header || size < 0)
        size = 0;

    bool haveSOF = false, haveSOS = false;
    int32_t pos = 0;
    while (!haveSOS && pos + 2 <= size) {
        const int code = (header[pos] << 8) | header[pos + 1];
        pos += 2;
        JpegMarker* entry = nullptr;
        for (auto& m : Marker)
            if (int(m.code) == code) {
                entry = &m;
                break;
            }
        if (!entry) {
            if (IsOtherFrameType(code)) {
                GLogging(LOG_ERR, "JPEG! Video header refused: frame type %04X is not baseline.\n", code);
                return Refuse(jp);
            }
            // Other segments with a length field are stepped over whole, so
            // their contents are never taken for markers; restart intervals
            // are outside what the decoder handles.
            const bool hasLength = (code >> 8) == 0xFF && code != 0xFF01 && code != 0xFFFF &&
                                   code != 0xFF00 && !(code >= 0xFFD0 && code <= 0xFFD7);
            if (hasLength && pos + 2 <= size) {
                const int length = (header[pos] << 8) | header[pos + 1];
                // An interval of 0 means no restarts, so such a segment is stepped over like the
                // others.
                if (code == 0xFFDD && length >= 4 && pos + 4 <= size &&
                    ((header[pos + 2] << 8) | header[pos + 3]) != 0) {
                    GLogging(LOG_ERR, "JPEG! Video header refused: restart intervals are not supported.\n");
                    return Refuse(jp);
                }
                // The length includes its own two bytes and pos still stands on them, so a valid
                // length is at least 2 and pos + length is the next segment.
                if (length < 2 || pos + length > size) {
                    GLogging(LOG_ERR, "JPEG! Video header refused: segment %04X runs past the header.\n", code);
                    return Refuse(jp);
                }
                GLogging(LOG_MSG, "JPEG! Skipping segment %04X in video header.\n", code);
                pos += length;
            }
            continue;
        }
        const int fixed = entry->fixedLength;
        // Checked before the copy so that it never reads past the header. Start and end of image
        // have a fixed part of 0 and store just their code.
        if (pos + fixed > size) {
            GLogging(LOG_ERR, "JPEG! Video header refused: it ends inside segment %04X.\n", code);
            return Refuse(jp);
        }
        auto* record = static_cast<uint8_t*>(entry->block);
        const uint16_t code16 = uint16_t(code);
        std::memcpy(record, &code16, 2);
        std::memcpy(record + 2, header + pos, size_t(fixed));
        pos += fixed;
        const int length = FixStruct(record);
        int variable = 0;
        if (fixed > 0) {
            // A shorter length would make variable negative, and the copy below would take it as a
            // huge size. A Huffman segment of length 31 leaves 31 - 19 = 12 value bytes.
            if (length < fixed) {
                GLogging(LOG_ERR,
                         "JPEG! Video header refused: segment %04X shorter than its fixed part (%i < %i).\n",
                         code, length, fixed);
                return Refuse(jp);
            }
            variable = length - fixed;
        }
        if (variable > JPEG_MARKERDATA) {
            GLogging(LOG_ERR, "JPEG! Video header refused: segment %04X too long (%i bytes).\n", code, length);
            return Refuse(jp);
        }
        if (pos + variable > size) {
            GLogging(LOG_ERR, "JPEG! Video header refused: it ends inside segment %04X.\n", code);
            return Refuse(jp);
        }
        std::memcpy(entry->data, header + pos, size_t(variable));
        // Must be set before the handler runs, since both handlers check their data against it.
        jpeg_mDataLength = variable;
        pos += variable;
        if (entry->handler)
            entry->handler(entry, jp);
        if (code == 0xFFC0)
            haveSOF = true;
        if (code == 0xFFDA)
            haveSOS = true;
    }
    // The walk ends at the start of scan, so a frame segment must come before it. When both are
    // missing, the message names the start of frame.
    if (!haveSOS || !haveSOF) {
        GLogging(LOG_ERR, "JPEG! Video header refused: no %s segment.\n", haveSOF ? "start-of-scan" : "start-of-frame");
        return Refuse(jp);
    }

    const JpegBlockSOF& sof = Block_SOF;
    if (sof.precision != 8 || sof.components != 3 || sof.component[0].sampling != 0x22 ||
        sof.component[1].sampling != 0x11 || sof.component[2].sampling != 0x11) {
        GLogging(LOG_ERR,
                 "JPEG! Video header refused: needs 8-bit Y Cb Cr at 2x2 1x1 1x1 (precision %i, %i components).\n",
                 sof.precision, sof.components);
        return Refuse(jp);
    }
    if (sof.width != JPEG_PLANE_W || sof.height < 1 || sof.height > JPEG_PLANE_H) {
        GLogging(LOG_ERR, "JPEG! Video header refused: picture %ix%i (must be %i wide, 1 to %i high).\n",
                 sof.width, sof.height, JPEG_PLANE_W, JPEG_PLANE_H);
        return Refuse(jp);
    }
    if (Block_SOS.components != 3) {
        GLogging(LOG_ERR, "JPEG! Video header refused: scan of %i components (must be 3).\n",
                 Block_SOS.components);
        return Refuse(jp);
    }
    // Rounded up to whole 16x16 MCUs: width 320 gives 20, and height 200 gives 215 / 16 = 13 rows,
    // the most the planes hold.
    jp->mcusPerRow = (sof.width + 15) / 16;
    jp->mcuRows = (sof.height + 15) / 16;
    int n = 0;
    for (int i = 0; i < 3; ++i) {
        // Sampling 0x22 gives 2 * 2 = 4 blocks and 0x11 gives one, so component becomes 0, 0, 0,
        // 0, 1, 2. These six match the size of the decoder's blocks array.
        const int blocks = (sof.component[i].sampling >> 4) * (sof.component[i].sampling & 15);
        for (int b = 0; b < blocks && n < JPEG_MAX_BLOCKS; ++b)
            jp->component[n++] = i;
    }
    jp->blocksPerMCU = n;
    // Comes after the walk, when the Huffman tables and the block list are final; a result of 0
    // refuses the video.
    if (!Huff_InitDecoder(jp))
        return Refuse(jp);
    iDCTinit(&jp->qtable[0][0]);
    jp->valid = 1;
    return 1;
}

// Changes nothing but the pointer, and InitJPEG leaves that alone, so the choice survives a new
// header.
void JPEG_SetConverter(int mode)
{
    switch (mode) {
    case 1: ColorConvert = JPEG_ToB16_Orig; break;
    case 2: ColorConvert = JPEG_ToB16_Double; break;
    case 3: ColorConvert = JPEG_ToB16_Ilace; break;
    case 4: ColorConvert = JPEG_ToB16_IPolate; break;
    default: break;
    }
}
