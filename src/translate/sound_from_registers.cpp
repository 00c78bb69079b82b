#include "translate/sound_from_registers.h"

#include "state/io_registers.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <span>

// The values below are those of the sound register handler of the VBA emulator 1.8.0
// (Sound.cpp, soundEvent), as it sets them when a game writes each register: its factors
// (172 cycles per length step, 689 per envelope step, 344 per sweep step), its frequency
// divisors and its masks. What the handler computes from a register is computed here from the
// register's value in I/O memory; what it keeps running between writes and no register shows
// takes the value that a fresh write (for a playing channel: its start) gives.

namespace vantrixer {
namespace {

// soundVarList positions, by the variable the emulator keeps there.
enum SoundWord : std::size_t {
    paused = 0,
    play = 1,
    ticks = 2,
    clockTicks = 3,
    level1 = 4,
    level2 = 5,
    balance = 6,
    masterOn = 7,
    bufferIndex = 8,
    tone1On = 9,  // channel 1 runs from 9 to 22, channel 2 from 23 to 31
    tone2On = 23,
    wave3On = 32,
    wave3Length = 33,
    wave3Skip = 34,
    wave3Index = 35,
    wave3Continue = 36,
    wave3OutputLevel = 37,
    noise4On = 38,
    noise4Length = 39,
    noise4Skip = 40,
    noise4Index = 41,
    noise4Clock = 42,
    noise4ShiftRight = 43,
    noise4ShiftSkip = 44,
    noise4ShiftIndex = 45,
    noise4Steps = 46,
    noise4CountDown = 47,
    noise4Continue = 48,
    noise4Envelope = 49,
    enableFlag = 53,
    control = 54,
};

// Offsets of a tone channel's variables from its `on` word.
enum ToneWord : std::size_t {
    on = 0,
    length = 1,
    skip = 2,
    index = 3,
    lengthStops = 4,
    toneEnvelope = 5,
    sweepCountdown = 9,  // channel 1 only, from here on
    sweepReload = 10,
    sweepShift = 11,
    sweepDown = 12,
    sweepStep = 13,
};

using namespace io_memory;

constexpr std::size_t waveBankBytes = 16;

constexpr std::int32_t toneMagic = 0x60000000;  // channels 1 and 2: skip = magic / (2048 - f)
constexpr std::int32_t waveMagic = 0x30000000;  // channel 3
constexpr std::int32_t noiseMagic = 5;
constexpr std::int32_t noiseRatio[8] = {1048576, 524288, 262144, 174763, 131072, 104858, 87381, 74898};
constexpr std::int32_t noiseShiftClock[16] = {2,   4,    8,    16,   32,   64,    128, 256,
                                              512, 1024, 2048, 4096, 8192, 16384, 1,   1};

// What a Direct Sound FIFO holds after the control register's reset bit: nothing, so the
// first timer overflow asks its DMA channel for data at once.
struct Fifo {
    std::uint32_t index = 0;
    std::uint32_t count = 0;
    std::uint32_t writeIndex = 0;
};

// Offsets of an envelope's variables (channels 1, 2 and 4) from its volume.
enum EnvelopeWord : std::size_t { volume = 0, countdown = 1, reload = 2, up = 3 };

std::uint32_t word(bool condition)
{
    return condition ? 1 : 0;
}

// The 11-bit frequency of a channel whose low byte is at `low`, its top 3 bits at low + 1.
std::int32_t frequencyAt(std::span<const std::uint8_t> io, std::size_t low)
{
    return static_cast<std::int32_t>(((io[low + 1] & 7u) << 8) | io[low]);
}

// An envelope register and, for a playing channel, the start. Only a start sets the volume
// (a register write can only clear it). The volume and the step countdown run with the note:
// a start gives the volume the register sets and a whole step, so a note that had faded
// sounds again from its beginning.
void envelope(std::uint32_t* e, std::uint8_t envelopeByte, bool plays)
{
    e[up] = envelopeByte & 0x08u;
    e[reload] = 689u * (envelopeByte & 7u);
    e[volume] = plays ? envelopeByte >> 4u : 0u;
    e[countdown] = plays ? e[reload] : 0u;
}

// Channels 1 and 2: duty and length, envelope, frequency and control, and, when the status
// bits show the channel playing, the start its control register's trigger bit gives. A
// channel's control byte keeps its trigger bit once written, and the status bit is cleared
// when the note ends, so the status bit tells whether it still plays.
void toneChannel(std::uint32_t* v, std::span<const std::uint8_t> io, std::size_t duty, std::size_t envelopeAt,
                 std::size_t frequency, bool plays)
{
    const std::uint8_t control = io[frequency + 1];
    const std::int32_t divisor = 2048 - frequencyAt(io, frequency);  // 1 to 2048, never 0
    // The length counter counts down while the note plays; a fresh write sets it whole.
    v[length] = static_cast<std::uint32_t>(172 * (64 - (io[duty] & 0x3F)));
    v[skip] = static_cast<std::uint32_t>(toneMagic / divisor);
    v[lengthStops] = control & 0x40u;
    envelope(&v[toneEnvelope], io[envelopeAt], plays);
    v[index] = 0;  // the position in the duty cycle runs with the note and starts at 0
    v[on] = word(plays);
}

// Channel 1's sweep. Its countdown runs with the note; a register write and a start both set
// it whole, and the step reached so far to 0.
void sweep(std::uint32_t* v, std::uint8_t sweepByte)
{
    sweepByte &= 0x7F;
    v[sweepReload] = 344u * ((sweepByte >> 4u) & 7u);
    v[sweepCountdown] = v[sweepReload];
    v[sweepShift] = sweepByte & 7u;
    v[sweepDown] = sweepByte & 0x08u;
    v[sweepStep] = 0;
}

void waveChannel(MachineState& state, std::span<const std::uint8_t> io, bool statusBit)
{
    auto& w = state.soundWord;
    const std::uint8_t select = io[select3];
    const std::uint8_t level = io[level3];
    const bool enabled = (select & 0x80) != 0;
    const std::int32_t divisor = 2048 - frequencyAt(io, frequency3);
    w[wave3Length] = static_cast<std::uint32_t>(172 * (256 - io[length3]));
    w[wave3Skip] = static_cast<std::uint32_t>(waveMagic / divisor);
    w[wave3Continue] = io[control3] & 0x40u;
    w[wave3OutputLevel] = (level >> 5u) & 3u;
    w[wave3Index] = 0;  // the position in the wave runs with the note and starts at 0
    // A start needs the channel enabled, and disabling it stops it.
    w[wave3On] = word(statusBit && enabled);

    state.soundExtraWord1 = (select >> 6u) & 1u;  // the bank that plays
    state.soundExtraWord2 = (select >> 5u) & 1u;  // 1: both banks play, as 64 samples
    state.soundExtraWord3 = (level >> 7u) & 1u;   // forced 75 % output
    // The game writes the bank that does not play, and I/O memory shows that one; the bank
    // that plays is in no register. Both get the visible samples, as the emulator itself does
    // when it loads a state that lacks the banks: the channel plays what the registers show.
    const auto visible = io.subspan(waveRam, waveBankBytes);
    std::copy(visible.begin(), visible.end(), state.soundExtraBlock0.begin());
    std::copy(visible.begin(), visible.end(), state.soundExtraBlock0.begin() + waveBankBytes);
}

void noiseChannel(MachineState& state, std::span<const std::uint8_t> io, bool plays)
{
    auto& w = state.soundWord;
    const std::uint8_t frequency = io[frequency4];
    const std::int32_t ratio = noiseRatio[frequency & 7];
    const std::uint32_t clock = frequency >> 4u;
    w[noise4Length] = static_cast<std::uint32_t>(172 * (64 - (io[length4] & 0x3F)));
    w[noise4Skip] = static_cast<std::uint32_t>((ratio << 8) / noiseMagic);
    w[noise4ShiftSkip] = static_cast<std::uint32_t>(((ratio / noiseShiftClock[clock]) << 8) / noiseMagic);
    w[noise4Clock] = clock;
    w[noise4Steps] = frequency & 0x08u;
    w[noise4Continue] = io[control4] & 0x40u;
    w[noise4CountDown] = 0;  // kept in the list, used by nothing
    // Positions in the noise run with the note and start at 0.
    w[noise4Index] = 0;
    w[noise4ShiftIndex] = 0;
    envelope(&w[noise4Envelope], io[envelope4], plays);
    // The shift register runs with the note; a start seeds it for 7 or 15 steps (without one
    // it keeps its start-up value).
    w[noise4ShiftRight] = plays && (frequency & 0x08) != 0 ? 0x7FFF : 0x7F;
    w[noise4On] = word(plays);
}

void directSound(MachineState& state, std::span<const std::uint8_t> io)
{
    auto& w = state.soundWord;
    const auto value = static_cast<std::uint16_t>(io[directSoundControl] | (io[directSoundControl + 1] << 8u));
    w[control] = value & 0x770Fu;
    // FIFO A (its indexes, whether it plays and its timer) comes with the `.sv0`; its 32 bytes
    // do not, nor anything of FIFO B: both start empty, as after a reset through this register.
    state.soundBlock60.fill(0);
    const Fifo fifoB;
    state.soundWord62to66[0] = fifoB.index;
    state.soundWord62to66[1] = fifoB.count;
    state.soundWord62to66[2] = fifoB.writeIndex;
    state.soundWord62to66[3] = word((value & 0x3000) != 0);  // FIFO B plays
    state.soundWord62to66[4] = word((value & 0x4000) != 0);  // on timer 1, else timer 0
    state.soundBlock67.fill(0);
    state.soundWord68 = 0;  // FIFO B's current sample
}

}  // namespace

bool soundRegistersShowSoundOn(const MachineState& state)
{
    return (state.ioMemory.bytes()[masterControl] & 0x80) != 0;
}

void soundFromRegisters(MachineState& state)
{
    const std::span<const std::uint8_t> io = state.ioMemory.bytes();
    auto& w = state.soundWord;
    const std::uint8_t master = io[masterControl];
    // With the master enable off, every channel is stopped.
    const auto plays = [&](unsigned channel) { return (master & 0x80) != 0 && (master & (1u << channel)) != 0; };

    // The emulator's own start-up values: output not yet begun, a whole sample period to the
    // next sample, the mixing buffers empty and every channel left audible by the user.
    w[paused] = 1;
    w[play] = 0;
    w[ticks] = 380 * state.soundScale;
    w[clockTicks] = 380 * state.soundScale;
    w[bufferIndex] = 0;
    w[enableFlag] = 0x3FF;
    state.soundBlock69.fill(0);
    state.soundBlock70.fill(0);

    w[level1] = io[volumes] & 7u;
    w[level2] = (io[volumes] >> 4u) & 7u;
    w[balance] = io[panning] & w[enableFlag];
    w[masterOn] = master & 0x80u;

    toneChannel(&w[tone1On], io, duty1, envelope1, frequency1, plays(0));
    sweep(&w[tone1On], io[sweep1]);
    toneChannel(&w[tone2On], io, duty2, envelope2, frequency2, plays(1));
    waveChannel(state, io, plays(2));
    noiseChannel(state, io, plays(3));
    directSound(state, io);
}

}  // namespace vantrixer
