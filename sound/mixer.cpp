// Mixer logic shared by the SDL driver and the tests: channel allocation,
// solo mode, the queue ring and the audio callback.
#include "sound/mixer.h"

#include <atomic>
#include <climits>
#include <cstring>

#include "base/log.h"
#include "sound/wav.h"

void (*SoundExit)() = nullptr;
WAVFILE* (*LoadWave)(const char* path) = nullptr;
void (*CloseWave)(WAVFILE* sound) = nullptr;
int (*AddSound)(WAVFILE* sound, int loop) = nullptr;
int (*QueueSound)(WAVFILE* sound, int loop) = nullptr;
int (*PlaySound)(WAVFILE* sound, int loop) = nullptr;
void (*StopSound)(WAVFILE* sound, int mode) = nullptr;
int (*SoundStatus)(WAVFILE* sound) = nullptr;
void (*SoundPause)() = nullptr;
void (*SoundContinue)() = nullptr;
void (*SoundFadeOut)() = nullptr;

std::array<SoundChannel, SOUND_CHANNELS> sound_mChannel = {};
std::array<SoundChannel, SOUND_QUEUESIZE> sound_mQueue = {};
int sound_mQueueTail = 0;
int sound_mQueueHead = 0;
int sound_mQueueFull = 0;
int sound_mSolo = -1;

const SoundOps* sound_mInfo = nullptr;

static void NoLock() {}

// Written by the main thread, read by the audio callback.
static std::atomic<int> sound_mVolume{100};
static std::atomic<int> sound_mVoiceVolume{100};

SoundMixKernel sound_mMix = SoundMixPlain;
void (*sound_mLock)() = NoLock;
void (*sound_mUnlock)() = NoLock;

namespace {
struct SoundLockGuard {
    SoundLockGuard() { sound_mLock(); }
    ~SoundLockGuard() { sound_mUnlock(); }
    SoundLockGuard(const SoundLockGuard&) = delete;
    SoundLockGuard& operator=(const SoundLockGuard&) = delete;
};
}  // namespace

void SoundMixPlain(uint8_t* dst, const uint8_t* src, uint32_t len)
{
    for (uint32_t i = 0; i < len; i++) {
        int v = (int(dst[i]) - 128) + (int(src[i]) - 128);
        v = v < -128 ? -128 : (v > 127 ? 127 : v);
        dst[i] = uint8_t(v + 128);
    }
}

static int VolumeClamp(int v) { return v < 0 ? 0 : v > 100 ? 100 : v; }

void SoundSetVolume(int effects, int voices)
{
    sound_mVolume.store(VolumeClamp(effects), std::memory_order_relaxed);
    sound_mVoiceVolume.store(VolumeClamp(voices), std::memory_order_relaxed);
}

int SoundGetVolume() { return sound_mVolume.load(std::memory_order_relaxed); }
int SoundGetVoiceVolume() { return sound_mVoiceVolume.load(std::memory_order_relaxed); }

void SoundMixerReset()
{
    sound_mChannel = {};
    sound_mQueue = {};
    sound_mQueueTail = sound_mQueueHead = sound_mQueueFull = 0;
    sound_mSolo = -1;
}

static bool QueueEmpty()
{
    return sound_mQueueHead == sound_mQueueTail && !sound_mQueueFull;
}

static void QueueClear()
{
    sound_mQueueTail = sound_mQueueHead = sound_mQueueFull = 0;
}

// Sizes above the channel's signed count are cut (the loader's limit keeps
// real sounds far below it).
static int32_t PassLength(const WAVFILE* s)
{
    return s->size > uint32_t(INT32_MAX) ? INT32_MAX : int32_t(s->size);
}

static void Rewind(SoundChannel& c)
{
    c.position = c.sound->data;
    c.remaining = PassLength(c.sound);
}

static void Start(SoundChannel& c, WAVFILE* sound, int loop)
{
    c.sound = sound;
    c.loop = loop;
    c.flags &= ~SOUND_CHAN_STOPPING;
    Rewind(c);
}

// A channel is taken only when nothing will sound on it again by itself: a
// looping sound between two passes, the solo channel (which restarts) and
// the queue channel with entries waiting are not free.
static bool ChannelFree(int i)
{
    const SoundChannel& c = sound_mChannel[i];
    if (c.remaining != 0 || c.loop != 0 || i == sound_mSolo)
        return false;
    return !((c.flags & SOUND_CHAN_QUEUE) && !QueueEmpty());
}

static int FreeChannel()
{
    for (int i = 0; i < SOUND_CHANNELS; i++)
        if (ChannelFree(i))
            return i;
    return -1;
}

static void MixChannel(SoundChannel& c, uint8_t* stream, int len)
{
    const int32_t n = len < c.remaining ? len : c.remaining;
    if (n <= 0 || !c.position)
        return;
    sound_mMix(stream, c.position, uint32_t(n));
    c.position += n;
    c.remaining -= n;
}

static bool IsVoice(const SoundChannel& c) { return c.sound && c.sound->voice; }

// A signed sum of samples at a volume in percent, rounded half away from
// zero, so that no offset from silence creeps in.
static int Scaled(int v, int volume)
{
    v *= volume;
    return v >= 0 ? (v + 50) / 100 : -((-v + 50) / 100);
}

// Adds up to n bytes of the channel into a wide bus (offsets from silence)
// and advances it, as MixChannel does into the stream.
static void AddChannel(SoundChannel& c, int16_t* bus, int n)
{
    if (c.remaining < n)
        n = c.remaining;
    if (n <= 0 || !c.position)
        return;
    for (int i = 0; i < n; i++)
        bus[i] = int16_t(bus[i] + (int(c.position[i]) - 128));
    c.position += n;
    c.remaining -= n;
}

// The buses of the last stage hold this many bytes; a longer stream is
// mixed in pieces (passes still end and restart only at a callback's start).
constexpr int SOUND_BUS_BYTES = 2048;

void SoundMix_sdl(void*, uint8_t* stream, int len)
{
    if (!stream || len <= 0)
        return;
    std::memset(stream, 0x80, size_t(len));  // unsigned 8-bit silence
    const int volume = SoundGetVolume(), voiceVolume = SoundGetVoiceVolume();

    if (sound_mSolo >= SOUND_CHANNELS)
        sound_mSolo = -1;
    if (sound_mSolo >= 0) {
        SoundChannel& c = sound_mChannel[sound_mSolo];
        if (c.remaining == 0) {
            if (c.loop || (c.flags & SOUND_CHAN_STOPPING) || !c.sound) {
                sound_mSolo = -1;
                return;
            }
            Rewind(c);
        }
        MixChannel(c, stream, len);
        // One sound alone: scaling it down cannot clip.
        if (const int v = IsVoice(c) ? voiceVolume : volume; v != 100)
            for (int i = 0; i < len; i++)
                stream[i] = uint8_t(128 + Scaled(int(stream[i]) - 128, v));
        return;
    }

    bool speaking = false;
    for (SoundChannel& c : sound_mChannel) {
        if (c.remaining == 0 && (c.flags & SOUND_CHAN_QUEUE) && !QueueEmpty()) {
            const SoundChannel& e = sound_mQueue[sound_mQueueHead];
            if (e.sound)
                Start(c, e.sound, e.loop);
            sound_mQueueHead = (sound_mQueueHead + 1) % SOUND_QUEUESIZE;
            sound_mQueueFull = 0;
        }
        if (c.remaining == 0 && c.loop && c.sound)
            Rewind(c);
        speaking = speaking || (IsVoice(c) && c.remaining > 0 && c.position);
    }
    if (volume == 100 && (voiceVolume == 100 || !speaking)) {
        // Full volume: the channels added one by one with the kernel's
        // clipping, as SDL mixes.
        for (SoundChannel& c : sound_mChannel)
            MixChannel(c, stream, len);
        return;
    }
    // The last stage: effects and music, and spoken lines, summed without
    // clipping on two wide buses, each at its volume, added and clipped
    // once. So a quieter setting makes a loud mix quieter instead of
    // keeping its clipped peaks.
    int16_t effects[SOUND_BUS_BYTES], voices[SOUND_BUS_BYTES];
    for (int at = 0; at < len; at += SOUND_BUS_BYTES) {
        const int n = len - at < SOUND_BUS_BYTES ? len - at : SOUND_BUS_BYTES;
        std::memset(effects, 0, sizeof effects);
        std::memset(voices, 0, sizeof voices);
        for (SoundChannel& c : sound_mChannel)
            AddChannel(c, IsVoice(c) ? voices : effects, n);
        for (int i = 0; i < n; i++) {
            const int v = 128 + Scaled(effects[i], volume) + Scaled(voices[i], voiceVolume);
            stream[at + i] = uint8_t(v < 0 ? 0 : v > 255 ? 255 : v);
        }
    }
}

WAVFILE* SoundLoad_sdl(const char* path)
{
    return WaveLoad(path);
}

// Starts sound on a free channel (the lock held): the channel, -1 when
// every channel is busy.
static int StartOnFreeChannel(WAVFILE* sound, int loop)
{
    const int i = FreeChannel();
    if (i >= 0)
        Start(sound_mChannel[i], sound, loop);
    return i;
}

int SoundAdd_sdl(WAVFILE* sound, int loop)
{
    if (!sound)
        return 0;
    SoundLockGuard lock;
    return StartOnFreeChannel(sound, loop) + 1;
}

int SoundPlay_sdl(WAVFILE* sound, int loop)
{
    if (!sound)
        return 0;
    SoundLockGuard lock;
    const int i = StartOnFreeChannel(sound, loop);
    if (i >= 0)
        sound_mSolo = i;
    return i + 1;
}

int SoundQueue_sdl(WAVFILE* sound, int loop)
{
    if (!sound)
        return 0;
    int full = -1;
    {
        SoundLockGuard lock;
        for (int i = 0; i < SOUND_CHANNELS; i++) {
            if (!(sound_mChannel[i].flags & SOUND_CHAN_QUEUE))
                continue;
            if (sound_mQueueTail == sound_mQueueHead && sound_mQueueFull) {
                full = sound_mQueueTail;
                break;
            }
            SoundChannel& e = sound_mQueue[sound_mQueueTail];
            e.sound = sound;
            e.loop = loop;
            sound_mQueueTail = (sound_mQueueTail + 1) % SOUND_QUEUESIZE;
            sound_mQueueFull = 1;
            return i + 1;
        }
        if (full < 0) {
            const int i = StartOnFreeChannel(sound, loop);
            if (i < 0)
                return 0;
            sound_mChannel[i].flags |= SOUND_CHAN_QUEUE;
            return i + 1;
        }
    }
    // Logged outside the lock: the log opens a file.
    GLogging(LOG_MSG, "SND! Queue full ( tail %i head %i )\n", full, full);
    return 0;
}

static void StopLocked(WAVFILE* sound, int mode)
{
    for (int i = 0; i < SOUND_CHANNELS; i++) {
        SoundChannel& c = sound_mChannel[i];
        if (c.sound != sound)
            continue;
        c.loop = 0;
        if (mode == 0) {
            c.remaining = 0;
            // A stopped solo channel would otherwise start again, alone, for ever.
            if (i == sound_mSolo)
                sound_mSolo = -1;
        } else {
            c.flags |= SOUND_CHAN_STOPPING;
        }
        if (c.flags & SOUND_CHAN_QUEUE)
            QueueClear();
    }
}

void SoundStop_sdl(WAVFILE* sound, int mode)
{
    if (!sound)
        return;
    SoundLockGuard lock;
    StopLocked(sound, mode);
}

int SoundStatus_sdl(WAVFILE* sound)
{
    if (!sound)
        return 0;
    SoundLockGuard lock;
    for (const SoundChannel& c : sound_mChannel)
        if (c.sound == sound && (c.remaining != 0 || c.loop != 0))
            return 1;
    return 0;
}

// Removes the ring entries of `sound`, keeping the others in order.
static void QueueDrop(WAVFILE* sound)
{
    int count = QueueEmpty() ? 0
                : sound_mQueueTail == sound_mQueueHead
                    ? SOUND_QUEUESIZE
                    : (sound_mQueueTail - sound_mQueueHead + SOUND_QUEUESIZE) % SOUND_QUEUESIZE;
    int kept = 0;
    for (int k = 0; k < count; k++) {
        const SoundChannel e = sound_mQueue[(sound_mQueueHead + k) % SOUND_QUEUESIZE];
        if (e.sound == sound)
            continue;
        sound_mQueue[(sound_mQueueHead + kept) % SOUND_QUEUESIZE] = e;
        kept++;
    }
    if (kept == count)
        return;
    for (int k = kept; k < count; k++)
        sound_mQueue[(sound_mQueueHead + k) % SOUND_QUEUESIZE] = {};
    sound_mQueueTail = (sound_mQueueHead + kept) % SOUND_QUEUESIZE;
    sound_mQueueFull = kept > 0;
}

void SoundClose_sdl(WAVFILE* sound)
{
    if (sound) {
        // Nothing may point at the sound once it is freed: not a channel
        // (which keeps its sound after the end), not the solo index, not the
        // ring.
        SoundLockGuard lock;
        StopLocked(sound, 0);
        for (SoundChannel& c : sound_mChannel) {
            if (c.sound == sound) {
                c.sound = nullptr;
                c.position = nullptr;
            }
        }
        QueueDrop(sound);
    }
    WaveClose(sound);
}

void SoundFadeOut_sdl() {}

const SoundDriver* const* sound_mDrivers = nullptr;

int SoundInit(int rate, int channels, int format, const char* driver, const char* device)
{
    (void)device;  // no meaning for SDL: it picks the default output
    const SoundDriver* chosen = nullptr;
    for (const SoundDriver* const* d = sound_mDrivers; driver && !chosen && d && *d; ++d)
        if (std::strcmp((*d)->name, driver) == 0)
            chosen = *d;
    if (!chosen || !chosen->init(rate, channels, format) || !sound_mInfo)
        return 0;
    const SoundOps* o = sound_mInfo;
    SoundExit = o->exit;
    LoadWave = o->load;
    CloseWave = o->close;
    AddSound = o->add;
    QueueSound = o->queue;
    PlaySound = o->play;
    StopSound = o->stop;
    SoundStatus = o->status;
    SoundPause = o->pause;
    SoundContinue = o->resume;
    SoundFadeOut = o->fadeOut;
    return 1;
}

void sound_ClearOps()
{
    SoundExit = nullptr;
    LoadWave = nullptr;
    CloseWave = nullptr;
    AddSound = nullptr;
    QueueSound = nullptr;
    PlaySound = nullptr;
    StopSound = nullptr;
    SoundStatus = nullptr;
    SoundPause = nullptr;
    SoundContinue = nullptr;
    SoundFadeOut = nullptr;
}
