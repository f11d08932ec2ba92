// RIFF WAVE loader. Checks the header, reads the samples within the file (or
// package entry) and converts them to the layout of the output stream, so the
// mixer can add them byte for byte.
#include "sound/wav.h"

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <memory>

#include "base/endian.h"
#include "base/log.h"

int GErr = 0;

WaveLayout wav_mTarget = {22050, 2, 8};
WaveConverter wav_mConvert = nullptr;
uint32_t wav_mMaxBytes = 256u << 20;  // about 100 minutes of the 22050 Hz stereo stream

// Shared by every load (main thread only). The slack past the header keeps
// the fixed-size field reads after a marker near the end inside the buffer;
// it is zeroed on every read so nothing of an earlier file shows through.
static uint8_t wav_mHeader[WAV_HEADERSIZE + 32];

// The platform's text for the current error, or for `fallback` when none is set.
static const char* SysText(int fallback)
{
    return std::strerror(errno ? errno : fallback);
}

namespace {
struct PackCloser {
    void operator()(PackFile* pf) const { PackFileClose(pf); }
};
using PackPtr = std::unique_ptr<PackFile, PackCloser>;
}  // namespace

const uint8_t* findchunk(const uint8_t* buffer, const char* marker, size_t length)
{
    const size_t m = std::strlen(marker);
    if (!buffer || m == 0 || m > length)
        return nullptr;
    for (size_t i = 0; i + m <= length; i++)
        if (std::memcmp(buffer + i, marker, m) == 0)
            return buffer + i;
    return nullptr;
}

WAVFILE* AllocSOUND()
{
    auto* w = static_cast<WAVFILE*>(std::calloc(1, sizeof(WAVFILE)));
    if (!w)
        GLogging(LOG_ERR, "WAV! %s: Allocating WAVFILE structure\n", std::strerror(ENOMEM));
    return w;
}

void FreeSOUND(WAVFILE* w)
{
    std::free(w);
}

int WaveReadHeader(PackFile* pf, WAVFILE* w)
{
    uint8_t* const h = wav_mHeader;
    const size_t n = PackFileRead(h, WAV_HEADERSIZE, pf);
    std::memset(h + n, 0, sizeof wav_mHeader - n);

    if (findchunk(h, "RIFF", n) != h) {
        GLogging(LOG_ERR, "WAV! Bad format: Cannot find RIFF file marker\n");
        return WAV_ENORIFF;
    }
    if (!findchunk(h, "WAVE", n)) {
        GLogging(LOG_ERR, "WAV! Bad format: Cannot find WAVE file marker\n");
        return WAV_ENOWAVE;
    }
    const uint8_t* fmt = findchunk(h, "fmt ", n);
    if (!fmt) {
        GLogging(LOG_ERR, "WAV! Bad format: Cannot find 'fmt ' file marker\n");
        return WAV_ENOFMT;
    }
    // fmt + 4 <= h + n, so these 20 bytes lie within the buffer and its slack.
    const uint8_t* f = fmt + 4;
    w->fmtSize = le_Get32(f);
    w->format = le_Get16(f + 4);
    w->channels = le_Get16(f + 6);
    w->sampleRate = le_Get32(f + 8);
    w->byteRate = le_Get32(f + 12);
    w->blockAlign = le_Get16(f + 16);
    w->bitsPerSample = le_Get16(f + 18);
    if (w->fmtSize != 16) {
        GLogging(LOG_ERR, "WAV! Bad format: Bad fmt size\n");
        return WAV_EFMTSIZE;
    }
    if (w->format != 1) {
        GLogging(LOG_ERR, "WAV! Only supports PCM wave format\n");
        return WAV_ENOTPCM;
    }
    const uint8_t* data = findchunk(h, "data", n);
    if (!data) {
        GLogging(LOG_ERR, "WAV! Bad format: unable to find 'data' file marker\n");
        return WAV_ENODATA;
    }
    w->size = le_Get32(data + 4);
    w->dataOffset = uint32_t(data - h) + 8;

    // A zero channel count or block align would divide by zero below; a zero
    // rate passes the division checks but cannot be played or resampled.
    if (w->channels == 0 || w->blockAlign == 0 || w->sampleRate == 0) {
        GLogging(LOG_ERR, "WAV! Bad file format\n");
        return WAV_EBADRATE;
    }
    uint32_t perChannel = w->byteRate / w->channels;
    if (w->bitsPerSample == 16)
        perChannel /= 2;
    if (w->byteRate / w->blockAlign != w->sampleRate || perChannel != w->sampleRate) {
        GLogging(LOG_ERR, "WAV! Bad file format\n");
        return WAV_EBADRATE;
    }
    // The converter reads frames of channels * bits / 8 bytes; a header that
    // contradicts itself there would be read as noise or past its frames.
    if ((w->bitsPerSample != 8 && w->bitsPerSample != 16) ||
        w->blockAlign != uint32_t(w->channels) * (w->bitsPerSample / 8)) {
        GLogging(LOG_ERR, "WAV! Unsupported sample layout (%u channels, %u bits, block align %u)\n",
                 unsigned(w->channels), unsigned(w->bitsPerSample), unsigned(w->blockAlign));
        return WAV_EBADRATE;
    }
    return 0;
}

WAVFILE* WaveHeaderLoad(PackFile* pf, const char* path)
{
    WAVFILE* w = AllocSOUND();
    if (!w)
        return nullptr;
    const long p = std::ftell(pf->file);
    w->file = pf->file;
    GErr = WaveReadHeader(pf, w);
    if (GErr) {
        FreeSOUND(w);
        return nullptr;
    }
    errno = 0;
    if (p < 0 || std::fseek(pf->file, p + long(w->dataOffset) - 4, SEEK_SET) != 0) {
        GLogging(LOG_ERR, "WAV! %s: Seeking to WAV data in %s\n", SysText(EIO), path);
        GErr = WAV_ESEEK;
        FreeSOUND(w);
        return nullptr;
    }
    uint8_t len[4];
    errno = 0;
    if (PackFileRead(len, 4, pf) != 4) {
        GLogging(LOG_ERR, "WAV! %s: Reading dbytes from %s\n", SysText(EIO), path);
        GErr = WAV_EREAD;
        FreeSOUND(w);
        return nullptr;
    }
    w->size = le_Get32(len);
    return w;
}

// Bytes that can really be read from the current position: within the
// package entry and within the file itself (a plain file's entry size is
// nominal).
static uint64_t BytesAvailable(PackFile* pf)
{
    long rem = PackFileRemaining(pf);
    if (rem < 0)
        rem = 0;
    FILE* f = pf->file;
    const long pos = std::ftell(f);
    if (pos < 0 || std::fseek(f, 0, SEEK_END) != 0)
        return 0;
    const long end = std::ftell(f);
    if (std::fseek(f, pos, SEEK_SET) != 0 || end < pos)
        return 0;
    return std::min<uint64_t>(uint64_t(rem), uint64_t(end - pos));
}

static bool SameLayout(const WaveLayout& a, const WaveLayout& b)
{
    return a.rate == b.rate && a.channels == b.channels && a.bits == b.bits;
}

WAVFILE* WaveLoad(const char* path)
{
    errno = 0;
    PackPtr pf(PackFileOpen("gamedata.idx", path));
    if (!pf) {
        GLogging(LOG_ERR, "WAV! %s: Opening WAV file %s\n", SysText(ENOENT), path);
        GErr = WAV_EOPEN;
        return nullptr;
    }
    // The reasons above do not name the file; this line does.
    auto refused = [&]() -> WAVFILE* {
        GLogging(LOG_ERR, "WAV! Sound '%s' not loaded.\n", path);
        return nullptr;
    };
    WAVFILE* w = WaveHeaderLoad(pf.get(), path);
    if (!w)
        return refused();  // the file is closed on the way out

    auto fail = [&](int code) {
        std::free(w->data);
        FreeSOUND(w);
        GErr = code;
        return refused();
    };

    // Nothing is allocated from the header's word alone: the data must be in
    // the file, and neither it nor its converted form may exceed the limit.
    if (w->size > BytesAvailable(pf.get())) {
        GLogging(LOG_ERR, "WAV! Unexpected EOF reading samples from WAV file: %s\n", std::strerror(EIO));
        return fail(WAV_EREAD);
    }
    const WaveLayout from = {w->sampleRate, w->channels, w->bitsPerSample};
    const WaveLayout to = wav_mTarget;
    const bool convert = !SameLayout(from, to);
    if (w->size > wav_mMaxBytes || (convert && WaveConvertedSize(from, w->size, to) > wav_mMaxBytes)) {
        GLogging(LOG_ERR, "WAV! %s: sound too large (%u bytes of data, at most %u once converted)\n", path,
                 unsigned(w->size), unsigned(wav_mMaxBytes));
        return fail(WAV_ENOMEM);
    }
    if (w->size > 0) {
        w->data = static_cast<uint8_t*>(std::malloc(w->size));
        if (!w->data) {
            GLogging(LOG_ERR, "WAV! Cannot allocate memory for WAVE data.\n");
            return fail(WAV_ENOMEM);
        }
        if (PackFileRead(w->data, w->size, pf.get()) != w->size) {
            GLogging(LOG_ERR, "WAV! Unexpected EOF reading samples from WAV file: %s\n", std::strerror(EIO));
            return fail(WAV_EREAD);
        }
    }
    // PackFileClose reports nothing, so a failing close cannot be seen here.
    pf.reset();
    w->file = nullptr;

    // From here on the format fields and `size` describe the samples in
    // `data`, which are in the stream's layout; dataOffset still tells where
    // the samples began in the file.
    if (convert && w->size > 0) {
        uint8_t* out = nullptr;
        uint32_t outBytes = 0;
        bool ok = wav_mConvert && wav_mConvert(from, w->data, w->size, to, &out, &outBytes) &&
                  outBytes <= wav_mMaxBytes;
        if (!ok) {
            std::free(out);
            out = nullptr;
            ok = WaveConvertPlain(from, w->data, w->size, to, &out, &outBytes);
        }
        if (!ok) {
            GLogging(LOG_ERR, "WAV! Cannot allocate memory for WAVE data.\n");
            return fail(WAV_ENOMEM);
        }
        std::free(w->data);
        w->data = out;
        w->size = outBytes;
    }
    if (convert) {
        w->sampleRate = to.rate;
        w->channels = to.channels;
        w->bitsPerSample = to.bits;
        w->blockAlign = uint16_t(to.channels * (to.bits / 8));
        w->byteRate = to.rate * w->blockAlign;
    }
    GErr = 0;
    return w;
}

int WaveClose(WAVFILE* w)
{
    if (!w) {
        GLogging(LOG_ERR, "WAV! %s: WAVFILE pointer is NULL!\n", std::strerror(EINVAL));
        GErr = WAV_ENULL;
        return 0;
    }
    std::free(w->data);
    FreeSOUND(w);
    return 1;
}

// ---------------------------------------------------------------------------
// Plain converter

static uint32_t FrameBytes(const WaveLayout& l) { return uint32_t(l.channels) * (l.bits / 8); }

static bool Convertible(const WaveLayout& l)
{
    return l.rate > 0 && l.channels > 0 && (l.bits == 8 || l.bits == 16);
}

uint64_t WaveConvertedSize(const WaveLayout& from, uint32_t bytes, const WaveLayout& to)
{
    if (!Convertible(from) || !Convertible(to))
        return 0;
    const uint64_t framesIn = bytes / FrameBytes(from);
    uint64_t framesOut = framesIn * to.rate / from.rate;
    if (framesIn > 0 && framesOut == 0)
        framesOut = 1;
    return framesOut * FrameBytes(to);
}

namespace {
constexpr int kMaxOutChannels = 8;

// Reads source frames as 16-bit-scale samples already mapped to the target's
// channels: one channel is copied to all, several are averaged down (target
// channel c takes the source channels c, c + n, c + 2n, ...).
struct FrameReader {
    const WaveLayout& from;
    const uint8_t* src;
    int outChannels;

    int Sample(uint64_t frame, int ch) const
    {
        const uint8_t* p = src + frame * FrameBytes(from) + uint64_t(ch) * (from.bits / 8);
        if (from.bits == 8)
            return (int(p[0]) - 128) * 256;
        return int(int16_t(le_Get16(p)));
    }

    void Read(uint64_t frame, int* out) const
    {
        const int inChannels = from.channels;
        for (int c = 0; c < outChannels; c++) {
            if (inChannels <= outChannels) {
                out[c] = Sample(frame, c % inChannels);
                continue;
            }
            int64_t sum = 0;
            int count = 0;
            for (int k = c; k < inChannels; k += outChannels) {
                sum += Sample(frame, k);
                count++;
            }
            out[c] = int(sum / count);
        }
    }
};
}  // namespace

bool WaveConvertPlain(const WaveLayout& from, const uint8_t* src, uint32_t bytes, const WaveLayout& to,
                      uint8_t** out, uint32_t* outBytes)
{
    *out = nullptr;
    *outBytes = 0;
    if (!Convertible(from) || !Convertible(to) || to.channels > kMaxOutChannels)
        return false;
    const uint64_t total = WaveConvertedSize(from, bytes, to);
    if (total > UINT32_MAX)
        return false;
    const uint64_t framesIn = bytes / FrameBytes(from);
    const uint64_t framesOut = total / FrameBytes(to);
    auto* dst = static_cast<uint8_t*>(std::malloc(total ? total : 1));
    if (!dst)
        return false;

    const FrameReader reader{from, src, to.channels};
    int a[kMaxOutChannels] = {}, b[kMaxOutChannels] = {};
    uint64_t cached = UINT64_MAX;  // source frame held in a (b holds the next)
    uint8_t* d = dst;
    for (uint64_t j = 0; j < framesOut; j++) {
        // Linear interpolation between source frames i and i + 1.
        const uint64_t pos = j * from.rate;
        const uint64_t i = pos / to.rate;
        const int64_t frac = int64_t(pos % to.rate);
        if (i != cached) {
            if (cached != UINT64_MAX && i == cached + 1)
                std::memcpy(a, b, sizeof a);
            else
                reader.Read(i, a);
            reader.Read(i + 1 < framesIn ? i + 1 : framesIn - 1, b);
            cached = i;
        }
        for (int c = 0; c < to.channels; c++) {
            const int s = int(a[c] + (int64_t(b[c]) - a[c]) * frac / int64_t(to.rate));
            if (to.bits == 8) {
                *d++ = uint8_t((s >> 8) + 128);
            } else {
                const auto v = uint16_t(int16_t(s));
                *d++ = uint8_t(v & 0xff);
                *d++ = uint8_t(v >> 8);
            }
        }
    }
    *out = dst;
    *outBytes = uint32_t(total);
    return true;
}
