// RIFF WAVE files: header reader, loader and the conversion of the samples to
// the layout of the output stream.
#pragma once

#include <cstddef>
#include <cstdint>

#include "data/pack.h"
#include "sound/sound.h"

// Code of the last failure of the WAV loader (0 after a clean header).
extern int GErr;

// Failure codes kept in GErr.
constexpr int WAV_ENOMEM = 1;      // no memory for the samples (or too large)
constexpr int WAV_EOPEN = 17;      // opening the file failed
constexpr int WAV_ESEEK = 18;      // seek to the sample data failed
constexpr int WAV_ECLOSE = 19;     // close failed
constexpr int WAV_EREAD = 20;      // reading the data length or the samples failed
constexpr int WAV_ENULL = 21;      // WaveClose given null
constexpr int WAV_ENORIFF = 33;    // no "RIFF" at the start
constexpr int WAV_ENOWAVE = 34;    // no "WAVE" marker
constexpr int WAV_ENOFMT = 35;     // no "fmt " marker
constexpr int WAV_EFMTSIZE = 36;   // format chunk size not 16
constexpr int WAV_ENOTPCM = 37;    // not PCM
constexpr int WAV_ENODATA = 38;    // no "data" marker
constexpr int WAV_EBADRATE = 39;   // rates inconsistent (or a layout we cannot play)

// The header is searched only in the first this many bytes of a file.
constexpr size_t WAV_HEADERSIZE = 1024;

// A PCM sample layout.
struct WaveLayout {
    uint32_t rate;      // frames per second
    uint16_t channels;  // samples per frame
    uint16_t bits;      // 8 (unsigned) or 16 (signed, little-endian)
};

// Converts `bytes` bytes of samples in layout `from` into layout `to`.
// On success *out is a malloc'd buffer (freed by WaveClose) holding *outBytes
// bytes, and the result is true. Must not log (the caller does).
using WaveConverter = bool (*)(const WaveLayout& from, const uint8_t* src, uint32_t bytes,
                               const WaveLayout& to, uint8_t** out, uint32_t* outBytes);

// The layout every loaded sound is converted to: the output stream's.
// The sound driver sets it when it opens the stream; U8 stereo 22050 before.
extern WaveLayout wav_mTarget;
// Converter used by WaveLoad; null means WaveConvertPlain. The SDL driver
// installs SDL's converter here while the stream is open.
extern WaveConverter wav_mConvert;
// Largest sample buffer (before or after conversion) a sound may have. A
// header cannot make us allocate more than this, nor more than the file holds.
extern uint32_t wav_mMaxBytes;

// Loads a sound through the package archive and converts its samples to
// wav_mTarget; the record's fields and size then describe the converted data.
WAVFILE* WaveLoad(const char* path);
// Reads the header of the open file; on success the stream is at the first
// sample and size is the length of the data chunk as the file states it.
WAVFILE* WaveHeaderLoad(PackFile* pf, const char* path);
// Reads up to WAV_HEADERSIZE bytes from the current position and fills the
// format fields, size and data offset of `w`. Result 0 or a failure code.
int WaveReadHeader(PackFile* pf, WAVFILE* w);
// First position in the first `length` bytes of `buffer` where the whole
// marker matches, or null.
const uint8_t* findchunk(const uint8_t* buffer, const char* marker, size_t length);
int WaveClose(WAVFILE* w);
WAVFILE* AllocSOUND();
void FreeSOUND(WAVFILE* w);

// The plain converter: channel up/down mix, linear resampling, 16 <-> 8 bit.
bool WaveConvertPlain(const WaveLayout& from, const uint8_t* src, uint32_t bytes,
                      const WaveLayout& to, uint8_t** out, uint32_t* outBytes);
// Bytes that converting `bytes` bytes of `from` into `to` yields with the
// plain converter (whole frames only); 64-bit so it cannot wrap.
uint64_t WaveConvertedSize(const WaveLayout& from, uint32_t bytes, const WaveLayout& to);
