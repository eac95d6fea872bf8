#pragma once
// The DSP component chain: every piece of the engine that produces, passes
// on, records or plays sound is an element with one Input and one Output
// link, a wave format, a buffer size and a fixed set of operations. Buffers
// are pulled from upstream with BufferLoad and pushed downstream with
// BufferReady; the format travels downstream whenever a link changes.
//
// Sound components (TMMCustomSoundComponent: wave output, wave input,
// trigger) drive their chain and forward each life-cycle operation to the
// plain elements of their part of it, so the owner of a chain only opens,
// starts, stops and closes the sound component.
//
// Threads: linking, format changes and the life-cycle operations belong to
// the main thread. BufferLoad and BufferReady run in whatever thread the
// driving sound component uses; elements must not touch windows there and
// reach the main thread through SynchronizeDSP.

#include "engine/mm_component.h"
#include "engine/threads_end_first.h"
#include "engine/wave_format.h"

#include "platform/wave_device.h"
#include "platform/worker_thread.h"

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace engine {

/// The header every buffer carries through the chain: the device header
/// first (so the same header goes to the wave devices unchanged), then the
/// chain's own fields. Buffers that the sound components allocate are one
/// zero-filled block each, the data directly behind the header
/// (AllocWaveHdr). In the chain dwBufferLength is the capacity a load asks
/// for and, after it, the bytes delivered; dwBytesRecorded the bytes the
/// load delivered (0 = nothing); dwUser travels through the ring buffer's
/// queue; the chain leaves dwLoops 0.
struct TMMWaveHdr : platform::WaveHdr {
    uint32_t Reserved1 = 0; ///< nothing in the chain uses the two reserved words
    uint32_t Reserved2 = 0;
    TMMWaveHdr* PlayingBuffer = nullptr; ///< the buffer the device plays when this one is handed on
    int32_t Looping = 0;   ///< nonzero when the driving element asks the source to loop
    int32_t LoopCount = 0; ///< loops asked for; 0 = endless
    int32_t LoopsLeft = 0; ///< decremented by the source at each wrap while LoopCount > 0
    int32_t Looped = 0;    ///< set to 1 by the source when it wrapped while filling this buffer
};
using PWaveHdr = TMMWaveHdr*;

/// A zero-filled header with DataSize bytes of data directly behind it
/// (lpData points there). Raises std::bad_alloc. Not on the audio thread.
PWaveHdr AllocWaveHdr(int32_t DataSize);
/// Frees a header from AllocWaveHdr and sets it to null.
void FreeWaveHdr(PWaveHdr& Header);

class TMMDSPComponent;

/// Format of the chain: the format record with its extra bytes.
using PWaveFormat = const WaveFormatBlock*;

using TMMBufferEvent = std::function<void(TObject* Sender, PWaveHdr lpWaveHdr)>;
using TMMBufferLoadEvent =
    std::function<void(TObject* Sender, PWaveHdr lpWaveHdr, bool& MoreBuffers)>;

/// Chain element. Main thread, except BufferLoad and BufferReady (the
/// driving sound component's thread).
class TMMDSPComponent : public TMMNonVisualComponent {
public:
    /// No links, no format, BufferSize 2048, closed; joins the list of live
    /// components.
    explicit TMMDSPComponent(TMMComponent* Owner = nullptr);
    /// Unlinks both sides (the downstream part loses its format) and leaves
    /// the list. Descendants that run devices or threads close them in their
    /// own destructors first.
    ~TMMDSPComponent() override;

    TMMBufferEvent OnBufferReady;
    TMMBufferLoadEvent OnBufferLoad;

    /// Takes the format from the Input, or passes the own one to the Output.
    virtual void PropagateFormat();
    /// Drops a stale back-link (see NotifyLinkChange).
    virtual void FixupLink(TMMDSPComponent* Component, bool IsInput, std::string_view PropName);
    /// Links an upstream element (nullptr unlinks). Refused silently when the
    /// link would form a loop or the element publishes no Output.
    virtual void SetInput(TMMDSPComponent* Component);
    virtual TMMDSPComponent* GetInput() const;
    /// Links a downstream element (nullptr unlinks); the mirror of SetInput.
    virtual void SetOutput(TMMDSPComponent* Component);
    virtual TMMDSPComponent* GetOutput() const;
    /// Entry by which a neighbour passes a format; elements that accept only
    /// certain formats override it.
    virtual void ChangePWaveFormat(PWaveFormat Format);
    /// Stores a copy of Format (stopping a started element first) and passes
    /// it to the Output, so the format flows down the whole chain at once.
    virtual void SetPWaveFormat(PWaveFormat Format);
    /// The own copy, or nullptr.
    virtual PWaveFormat GetPWaveFormat() const;
    /// The working size while open, else BufferSize.
    virtual int32_t GetBufferSize() const;
    /// Stores BufferSize (stopping a started element first when it changes).
    virtual void SetBufferSize(int32_t Size);
    /// Fixes the working size: BufferSize cut down to whole frames, at least
    /// one frame.
    virtual void Open();
    virtual void Close();
    /// Only when open and not yet started.
    virtual void Start();
    virtual void Pause() {}
    virtual void Restart() {}
    virtual void Stop();
    virtual void Reset() {}
    /// Fires OnBufferReady, then hands the buffer to the Output. Elements
    /// must not keep the buffer after this returns. Driving thread.
    virtual void BufferReady(PWaveHdr lpWaveHdr);
    /// Fires OnBufferLoad with the still empty buffer, then asks the Input.
    /// A source overrides it and fills the buffer. Driving thread.
    virtual void BufferLoad(PWaveHdr lpWaveHdr, bool& MoreBuffers);
    /// Store the partner and the name of its property that points back
    /// (cut to 20 characters), without side effects.
    virtual void SetInputLink(TMMDSPComponent* Component, std::string_view PropName);
    virtual void SetOutputLink(TMMDSPComponent* Component, std::string_view PropName);
    /// Whether Component may become the Input: it is another DSP element
    /// that publishes an Output and does not lie downstream of this one.
    virtual bool CanConnectInput(TMMComponent* Component);
    virtual bool CanConnectOutput(TMMComponent* Component);

    /// Calls FixupLink of every live component, in creation order.
    static void NotifyLinkChange(TMMDSPComponent* Component, bool IsInput,
                                 std::string_view PropName);

    int32_t BufferSize() const { return m_bufferSize; }
    bool Opened() const { return m_opened; }
    bool Started() const { return m_started; }
    const std::string& InputBackName() const { return m_inputBackName; }
    const std::string& OutputBackName() const { return m_outputBackName; }

    /// Whether the class publishes a property named "Input" / "Output"; the
    /// link checks ask this. A source publishes no Input, a sink no Output.
    virtual bool PublishesInput() const { return false; }
    virtual bool PublishesOutput() const { return false; }

protected:
    /// Set at the start of destruction: formats no longer travel.
    bool Destroying() const { return m_destroying; }
    /// Descendants call this first in their destructors, so that what they
    /// tear down passes no format along the chain.
    void BeginDestroy() { m_destroying = true; }

private:
    /// The partner the published property PropName points to (none when the
    /// class does not publish it).
    TMMDSPComponent* linkedBy(std::string_view PropName) const;

    TMMDSPComponent* m_input = nullptr;
    TMMDSPComponent* m_output = nullptr;
    std::optional<WaveFormatBlock> m_format;
    int32_t m_bufferSize = 2048;
    int32_t m_workingSize = 2048;
    bool m_opened = false;
    bool m_started = false;
    bool m_destroying = false;
    std::string m_inputBackName;
    std::string m_outputBackName;
};

/// An element that drives its chain (wave output, wave input, trigger). Each
/// life-cycle operation is forwarded to the plain elements between the start
/// of its part and the next sound component downstream. Main thread.
class TMMCustomSoundComponent : public TMMDSPComponent {
public:
    explicit TMMCustomSoundComponent(TMMComponent* Owner = nullptr);

    /// Opens the plain elements of the part (after giving each this
    /// component's buffer size) and the next sound component downstream,
    /// then itself.
    void Open() override;
    /// Closes the next sound component downstream first, then the plain
    /// elements of the part, then itself.
    void Close() override;
    void Start() override;
    void Pause() override;
    void Restart() override;
    void Stop() override;
    void Reset() override;

    /// Set by Open when another sound component lies upstream in the chain.
    bool DrivenFromUpstream() const { return m_drivenFromUpstream; }

private:
    enum class ChainOp { Open, Close, Start, Pause, Restart, Stop, Reset };
    /// Where this component's part starts: itself when a sound component
    /// lies upstream, else the chain's source.
    TMMDSPComponent* partStart(bool& DrivenFromUpstream);
    void applyTo(TMMDSPComponent* Element, ChainOp Op);
    /// Downstream from the start, skipping this component; with
    /// IncludeNextSound the walk also treats the next sound component.
    void forwardToPart(ChainOp Op, bool IncludeNextSound);
    void forwardToNextSound(ChainOp Op);

    bool m_drivenFromUpstream = false;
};

/// The base of the engine's worker threads (trigger pump, ring buffer
/// worker, device threads). Always joined by its component. Execute belongs
/// to the thread's final class, whose destructor joins a thread that still
/// runs before anything else (engine/threads_end_first.h).
class TMMDSPThread : protected ThreadsEndFirst {
public:
    explicit TMMDSPThread(TMMDSPComponent* Component) : m_component(Component) {}
    virtual ~TMMDSPThread() = default;
    TMMDSPThread(const TMMDSPThread&) = delete;
    TMMDSPThread& operator=(const TMMDSPThread&) = delete;

    TMMDSPComponent* Component() const { return m_component; }
    /// Starts Execute on a new thread. Raises std::system_error when none
    /// can be created.
    void Resume();
    /// Waits up to TimeoutMs (negative: no limit) for Execute to return,
    /// running the thread's hand-overs when called on the main thread. False
    /// on a time-out: the thread still runs. Main thread.
    bool WaitFor(int TimeoutMs);
    bool Finished() const { return m_thread.finished(); }
    bool Running() const { return m_thread.joinable(); }
    /// Runs Method on the main thread and returns when it has run; directly
    /// when called on the main thread. An exception of Method comes back here.
    void Synchronize(const std::function<void()>& Method);

    /// The DSP thread the caller runs in, nullptr elsewhere.
    static TMMDSPThread* Current();

protected:
    /// The thread's work; exceptions that escape it come back from WaitFor.
    virtual void Execute() = 0;

private:
    /// Joins the thread; an error that escaped Execute has nobody left to
    /// go to.
    void endThreads() noexcept override;

    TMMDSPComponent* m_component;
    platform::WorkerThread m_thread;
};

/// Runs Method in the main thread when called from one of the engine's DSP
/// threads (and waits for it); in every other case calls it directly.
void SynchronizeDSP(const std::function<void()>& Method);

} // namespace engine
