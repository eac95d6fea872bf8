#pragma once
// Reading wave data in another format through our compression manager
// (engine/acm/acm.h): a PCM format for any file format, whether one format
// converts to another, and chains of conversion streams, one step per stage,
// where no single stream converts directly (a compressed file to PCM of
// another rate, say: the codec to PCM, then PCM to PCM).
//
// Each step keeps the source bytes its stream could not use yet in storage
// of its own and converts them first on the next call, ahead of the new
// bytes, so a caller may fill the whole input every time.
//
// Threads: a chain is built and freed in one thread and converted by one
// thread at a time (the wave's loading thread).

#include "engine/acm/acm.h"
#include "engine/pcm_format.h"
#include "engine/wave_format.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace engine {

/// Binds the compression manager (program start; also done on first use).
/// True when it is present and of version 2.00 or later; otherwise every
/// operation below reports failure.
bool LoadAcmLibrary();
/// Releases the manager (program end): operations report failure until the
/// next LoadAcmLibrary.
void FreeAcmLibrary();
/// The start-up message when conversion is not available: engine text 21
/// for a missing manager, engine text 22 with the version for one older than
/// 2.00; empty when all is well.
std::string AcmStatusText();

/// True when both formats are given and differ in tag, bits per sample,
/// channels or sample rate.
bool FormatsDiffer(const TWaveFormatEx* A, const TWaveFormatEx* B);

/// The PCM format Source is read in: a PCM Source itself (extra size 0),
/// else the manager's PCM suggestion that a stream accepts; all zero (tag 0)
/// when there is none.
void SuggestPCMFormat(const WaveFormatBlock* Source, TWaveFormatEx& Dest);

/// Whether a chain from Source to Dest can be built; opens nothing. True for
/// formats that do not differ.
bool CanConvert(const WaveFormatBlock* Source, const WaveFormatBlock* Dest, bool RealTime);

/// One stage of a chain.
struct TAcmStep {
    uint8_t* Source =
        nullptr; // the previous step's destination, the caller's input or the chain's own
    int32_t SourceSize = 0;
    std::vector<uint8_t> Destination;
    int32_t DestinationSize = 0;
    int32_t Leftover = 0; // source bytes kept from the previous conversion, at the start of Work
    std::vector<uint8_t> Work; // leftover bytes followed by the new ones: 2 * SourceSize
    acm::HACMSTREAM Stream = nullptr;
    acm::ACMSTREAMHEADER Header;

    TAcmStep() = default;
    TAcmStep(const TAcmStep&) = delete;
    TAcmStep& operator=(const TAcmStep&) = delete;
    /// Unprepares the header (its lengths restored first) and closes the stream.
    ~TAcmStep();
};

struct TAcmConverter {
    uint8_t* Input = nullptr;  // where the caller puts new source data
    uint8_t* Output = nullptr; // the last step's destination
    int32_t InputSize = 0;     // bytes the caller may put in: whole source blocks
    int32_t OutputSize = 0;
    int32_t Produced = 0;   // bytes in Output after the last conversion
    int32_t Consumed = 0;   // bytes of Output already taken by the reader
    bool Pending = false;   // some step kept unconverted source bytes
    bool Starved = false;   // a step took input but produced nothing
    bool OwnsInput = false; // the first step's source buffer is the chain's own
    std::vector<std::unique_ptr<TAcmStep>> Steps;
    std::vector<uint8_t> OwnedInput;

    TAcmConverter() = default;
    TAcmConverter(const TAcmConverter&) = delete;
    TAcmConverter& operator=(const TAcmConverter&) = delete;
    /// Frees the steps from the last to the first.
    ~TAcmConverter();
};

using PAcmConverter = std::unique_ptr<TAcmConverter>;

/// A chain from Source to Dest whose input holds Size bytes rounded down to
/// Source's block align. InputBuffer (at least that many bytes, outliving
/// the chain) becomes the first step's source when given; else the chain
/// owns one of 4 * InputSize bytes. Nothing when Source and Dest do not
/// differ, when no chain can be built, or when Size holds no whole block.
PAcmConverter CreateAcmConverter(const WaveFormatBlock* Source, const WaveFormatBlock* Dest,
                                 uint8_t* InputBuffer, bool RealTime, int32_t Size);

/// Converts Bytes (at most InputSize) new bytes from Input through every
/// step: the bytes now in Output, or -1 when a stream fails (or a step falls
/// so far behind that it cannot keep its unused bytes).
int32_t ConvertChain(TAcmConverter* Chain, int32_t Bytes);
/// The same at the end of the data: partial blocks are dropped and every
/// step flushes what it holds back; call again with 0 while it produces.
int32_t ConvertChainEnd(TAcmConverter* Chain, int32_t Bytes);
/// Throws away the converted bytes not yet taken (Consumed := Produced).
void DropChainOutput(TAcmConverter* Chain);
/// Returns the chain to its state after creation: the output not yet taken,
/// the source bytes every step holds and each stream's decoder state are
/// dropped, so data fed after a seek never mixes with data from before it.
void ResetAcmConverter(TAcmConverter* Chain);
/// Frees the chain and sets it to nothing.
void FreeAcmConverter(PAcmConverter& Chain);

} // namespace engine
