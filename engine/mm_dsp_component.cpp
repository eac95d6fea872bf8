/*
 * Implements the chain elements' linking, format flow and life cycle, the buffer headers and the
 * worker thread base. Each element joins a process-wide list of live components when it is built.
 * Linking first calls NotifyLinkChange so that every element drops a back-link to the partner,
 * then sets both sides and calls PropagateFormat. SetPWaveFormat then carries the format down the
 * chain by calling each Output's ChangePWaveFormat in turn. Sound components find the start of
 * their part by walking Input links and forward each operation down to the next sound component,
 * and DSP threads record themselves per thread so SynchronizeDSP can route work to the main
 * thread.
 */
#include "engine/mm_dsp_component.h"

#include "engine/mm_global_mem.h"

#include "platform/main_thread.h"

#include <algorithm>
#include <vector>

namespace engine {

namespace {

// The live components, in creation order; NotifyLinkChange walks it. Only
// the main thread creates, destroys and links components.
std::vector<TMMDSPComponent*>& liveComponents() {
    // Built on first use, so a component constructed during static initialisation still finds the
    // list ready.
    static std::vector<TMMDSPComponent*> list;
    return list;
}

constexpr std::size_t MaxBackNameLength = 20;
constexpr std::string_view InputProp = "Input";
constexpr std::string_view OutputProp = "Output";

// Set only inside threads started by TMMDSPThread::Resume; elsewhere it stays null, which is what
// Current reports.
thread_local TMMDSPThread* t_currentThread = nullptr;

// Walks that forward operations stop at these, because each sound component drives its own part.
bool isSoundComponent(const TMMDSPComponent* c) {
    return dynamic_cast<const TMMCustomSoundComponent*>(c) != nullptr;
}

} // namespace

PWaveHdr AllocWaveHdr(int32_t DataSize) {
    // A negative DataSize is treated as 0, giving a header with no data and a dwBufferLength of 0.
    const size_t data = static_cast<size_t>(std::max(DataSize, 0));
    auto* header = static_cast<PWaveHdr>(GlobalAllocMem(sizeof(TMMWaveHdr) + data));
    new (header) TMMWaveHdr{};
    // The data starts right behind the header in the same block, so one free releases both.
    header->lpData = reinterpret_cast<uint8_t*>(header + 1);
    header->dwBufferLength = static_cast<uint32_t>(data);
    return header;
}

void FreeWaveHdr(PWaveHdr& Header) {
    void* block = Header;
    GlobalFreeMem(block);
    // Nulling the caller's pointer leaves no dangling header behind.
    Header = nullptr;
}

// ---------------------------------------------------------------------------
// TMMDSPComponent

TMMDSPComponent::TMMDSPComponent(TMMComponent* Owner) : TMMNonVisualComponent(Owner) {
    // Construction order is the order in which NotifyLinkChange visits the components.
    liveComponents().push_back(this);
}

TMMDSPComponent::~TMMDSPComponent() {
    // The links are cut here directly rather than through SetInput and
    // SetOutput: while the base destructor runs, this element answers the
    // link checks as a bare element that publishes nothing, and a neighbour
    // would keep a link to freed memory. The old Output is told that it has
    // no format any more and passes that on.
    m_destroying = true;
    m_started = false;
    // The neighbour's back-link is cleared only when it still points here; this element's own link
    // is cleared either way.
    if (TMMDSPComponent* input = m_input) {
        if (input->m_output == this)
            input->SetOutputLink(nullptr, {});
        SetInputLink(nullptr, {});
    }
    if (TMMDSPComponent* output = m_output) {
        if (output->m_input == this)
            output->SetInputLink(nullptr, {});
        // The old Output is still an ordinary element, so its SetPWaveFormat passes the null
        // format on to the rest of the chain.
        output->ChangePWaveFormat(nullptr);
        SetOutputLink(nullptr, {});
    }
    m_format.reset();
    auto& list = liveComponents();
    // Once removed, this element is no longer reached by later NotifyLinkChange walks.
    list.erase(std::remove(list.begin(), list.end(), this), list.end());
}

void TMMDSPComponent::PropagateFormat() {
    if (m_destroying)
        return;
    // An element with an Input takes the upstream format, which SetPWaveFormat forwards. A chain
    // head instead pushes its own format to its Output.
    if (m_input)
        ChangePWaveFormat(m_input->GetPWaveFormat());
    else if (m_output)
        m_output->ChangePWaveFormat(GetPWaveFormat());
}

TMMDSPComponent* TMMDSPComponent::linkedBy(std::string_view PropName) const {
    // A partner can be named only through a property its class publishes, so the links of a class
    // that publishes neither are never cut by FixupLink.
    if (PropName == InputProp && PublishesInput())
        return GetInput();
    if (PropName == OutputProp && PublishesOutput())
        return GetOutput();
    return nullptr;
}

void TMMDSPComponent::FixupLink(TMMDSPComponent* Component, bool IsInput,
                                std::string_view PropName) {
    if (IsInput) {
        // Example: B's Input is A with back name "Output", and A's Output is B. When C takes A as
        // its Input, B drops its link, so A feeds only C.
        if (Component == m_input && m_inputBackName == PropName &&
            Component->linkedBy(PropName) == this)
            SetInputLink(nullptr, {});
    } else {
        if (Component == m_output && m_outputBackName == PropName &&
            Component->linkedBy(PropName) == this)
            SetOutputLink(nullptr, {});
    }
}

void TMMDSPComponent::SetInput(TMMDSPComponent* Component) {
    // Relinking the present partner, or one CanConnectInput refuses, changes nothing and does not
    // stop the element.
    if (Component == m_input || (Component && !CanConnectInput(Component)))
        return;
    Stop();
    if (m_input) {
        // The old upstream partner drops its Output link if that link points here through the
        // published Input.
        NotifyLinkChange(this, false, InputProp);
        SetInputLink(nullptr, {});
        ChangePWaveFormat(nullptr);
    }
    if (!Component)
        return;
    // Any element fed by Component is unlinked first, because an Output has only one partner.
    NotifyLinkChange(Component, true, OutputProp);
    SetInputLink(Component, OutputProp);
    Component->SetOutputLink(this, InputProp);
    // With the Input set, this element takes the upstream format and passes it downstream.
    PropagateFormat();
}

TMMDSPComponent* TMMDSPComponent::GetInput() const {
    return m_input;
}

void TMMDSPComponent::SetOutput(TMMDSPComponent* Component) {
    if (Component == m_output || (Component && !CanConnectOutput(Component)))
        return;
    Stop();
    if (TMMDSPComponent* old = m_output) {
        NotifyLinkChange(this, true, OutputProp);
        // The old downstream partner loses its format while it can still be reached, before the
        // link is cut.
        old->ChangePWaveFormat(nullptr);
        SetOutputLink(nullptr, {});
    }
    if (!Component)
        return;
    NotifyLinkChange(Component, false, InputProp);
    SetOutputLink(Component, InputProp);
    Component->SetInputLink(this, OutputProp);
    // This element either takes its Input's format or pushes its own; either way SetPWaveFormat
    // forwards it to Component.
    PropagateFormat();
}

TMMDSPComponent* TMMDSPComponent::GetOutput() const {
    return m_output;
}

void TMMDSPComponent::ChangePWaveFormat(PWaveFormat Format) {
    SetPWaveFormat(Format);
}

void TMMDSPComponent::SetPWaveFormat(PWaveFormat Format) {
    // This compares pointers, so the same block again skips the copy but still forwards below.
    if (Format != GetPWaveFormat()) {
        if (m_started)
            Stop();
        // Copy before dropping the old one: Format may point into a
        // neighbour, never into our own copy (that case is excluded above).
        std::optional<WaveFormatBlock> copy;
        if (Format)
            copy = CopyWaveFormat(&Format->Format, Format->Extra);
        m_format = std::move(copy);
    }
    // The format is forwarded even when unchanged, so a fresh link still hands it to the new
    // Output.
    if (!m_destroying && m_output)
        m_output->ChangePWaveFormat(GetPWaveFormat());
}

PWaveFormat TMMDSPComponent::GetPWaveFormat() const {
    return m_format ? &*m_format : nullptr;
}

int32_t TMMDSPComponent::GetBufferSize() const {
    return m_opened ? m_workingSize : m_bufferSize;
}

void TMMDSPComponent::SetBufferSize(int32_t Size) {
    // An equal size leaves a started element running.
    if (Size == m_bufferSize)
        return;
    if (m_started)
        Stop();
    m_bufferSize = Size;
}

void TMMDSPComponent::Open() {
    if (m_opened)
        return;
    const int32_t align = m_format ? m_format->Format.nBlockAlign : 0;
    // Example: BufferSize 2050 with nBlockAlign 4 gives 2048; BufferSize 3 gives max(0, 4) = 4.
    // Without a format the size stays as set.
    if (align > 0)
        m_workingSize = std::max(m_bufferSize - m_bufferSize % align, align);
    else
        m_workingSize = m_bufferSize;
    m_opened = true;
}

void TMMDSPComponent::Close() {
    m_opened = false;
}

void TMMDSPComponent::Start() {
    if (m_opened && !m_started)
        m_started = true;
}

void TMMDSPComponent::Stop() {
    m_started = false;
}

void TMMDSPComponent::BufferReady(PWaveHdr lpWaveHdr) {
    // The handler sees the buffer before the Output does, and the call recurses down to the
    // chain's end.
    if (OnBufferReady)
        OnBufferReady(this, lpWaveHdr);
    if (m_output)
        m_output->BufferReady(lpWaveHdr);
}

void TMMDSPComponent::BufferLoad(PWaveHdr lpWaveHdr, bool& MoreBuffers) {
    if (OnBufferLoad)
        OnBufferLoad(this, lpWaveHdr, MoreBuffers);
    if (m_input)
        m_input->BufferLoad(lpWaveHdr, MoreBuffers);
}

void TMMDSPComponent::SetInputLink(TMMDSPComponent* Component, std::string_view PropName) {
    m_input = Component;
    m_inputBackName = std::string(PropName.substr(0, MaxBackNameLength));
}

void TMMDSPComponent::SetOutputLink(TMMDSPComponent* Component, std::string_view PropName) {
    m_output = Component;
    m_outputBackName = std::string(PropName.substr(0, MaxBackNameLength));
}

bool TMMDSPComponent::CanConnectInput(TMMComponent* Component) {
    auto* dsp = dynamic_cast<TMMDSPComponent*>(Component);
    if (!dsp || dsp == this || !dsp->PublishesOutput())
        return false;
    // This recursion catches loops. With A→B→C, A.CanConnectInput(C) asks B, B asks C, and C
    // returns false because dsp == this.
    return !m_output || m_output->CanConnectInput(Component);
}

bool TMMDSPComponent::CanConnectOutput(TMMComponent* Component) {
    auto* dsp = dynamic_cast<TMMDSPComponent*>(Component);
    if (!dsp || dsp == this || !dsp->PublishesInput())
        return false;
    return !m_input || m_input->CanConnectOutput(Component);
}

void TMMDSPComponent::NotifyLinkChange(TMMDSPComponent* Component, bool IsInput,
                                       std::string_view PropName) {
    // FixupLink only clears links, so the list does not change on the way;
    // a copy keeps the walk safe all the same.
    const std::vector<TMMDSPComponent*> members = liveComponents();
    for (TMMDSPComponent* member : members)
        member->FixupLink(Component, IsInput, PropName);
}

// ---------------------------------------------------------------------------
// TMMCustomSoundComponent

TMMCustomSoundComponent::TMMCustomSoundComponent(TMMComponent* Owner) : TMMDSPComponent(Owner) {}

TMMDSPComponent* TMMCustomSoundComponent::partStart(bool& DrivenFromUpstream) {
    TMMDSPComponent* element = this;
    while (TMMDSPComponent* up = element->GetInput()) {
        // A sound component upstream drives this one, so this component's part starts at itself.
        if (isSoundComponent(up)) {
            DrivenFromUpstream = true;
            return this;
        }
        element = up;
    }
    DrivenFromUpstream = false;
    // With no sound component upstream, the part starts at the topmost element, the source.
    return element;
}

void TMMCustomSoundComponent::applyTo(TMMDSPComponent* Element, ChainOp Op) {
    switch (Op) {
    case ChainOp::Open:
        // Each plain element takes this component's buffer size before its own Open fixes the
        // working size.
        Element->SetBufferSize(GetBufferSize());
        Element->Open();
        break;
    case ChainOp::Close:
        Element->Close();
        break;
    case ChainOp::Start:
        Element->Start();
        break;
    case ChainOp::Pause:
        Element->Pause();
        break;
    case ChainOp::Restart:
        Element->Restart();
        break;
    case ChainOp::Stop:
        Element->Stop();
        break;
    case ChainOp::Reset:
        Element->Reset();
        break;
    }
}

void TMMCustomSoundComponent::forwardToPart(ChainOp Op, bool IncludeNextSound) {
    bool driven = false;
    TMMDSPComponent* element = partStart(driven);
    // Only Open records whether this component is driven from upstream; the other operations leave
    // the flag as it is.
    if (Op == ChainOp::Open)
        m_drivenFromUpstream = driven;
    // Between the start and this component lie only plain elements; after
    // it, plain elements up to the next sound component, which drives its
    // own part.
    for (; element; element = element->GetOutput()) {
        // This component is skipped here because the caller runs the base operation on it
        // afterwards.
        if (element == this)
            continue;
        if (isSoundComponent(element)) {
            if (IncludeNextSound)
                applyTo(element, Op);
            return;
        }
        applyTo(element, Op);
    }
}

void TMMCustomSoundComponent::forwardToNextSound(ChainOp Op) {
    for (TMMDSPComponent* element = GetOutput(); element; element = element->GetOutput()) {
        if (isSoundComponent(element)) {
            applyTo(element, Op);
            return;
        }
    }
}

void TMMCustomSoundComponent::Open() {
    forwardToPart(ChainOp::Open, true);
    TMMDSPComponent::Open();
}

void TMMCustomSoundComponent::Start() {
    forwardToPart(ChainOp::Start, true);
    TMMDSPComponent::Start();
}

void TMMCustomSoundComponent::Pause() {
    forwardToPart(ChainOp::Pause, true);
    TMMDSPComponent::Pause();
}

void TMMCustomSoundComponent::Restart() {
    forwardToPart(ChainOp::Restart, true);
    TMMDSPComponent::Restart();
}

void TMMCustomSoundComponent::Reset() {
    forwardToPart(ChainOp::Reset, true);
    TMMDSPComponent::Reset();
}

// Downstream sound components end before this component's own elements, so
// nothing downstream still pulls from an element that has already closed.
void TMMCustomSoundComponent::Close() {
    // The next sound component forwards Close through its own part first; its part is then
    // excluded here, since it has already been closed.
    forwardToNextSound(ChainOp::Close);
    forwardToPart(ChainOp::Close, false);
    TMMDSPComponent::Close();
}

void TMMCustomSoundComponent::Stop() {
    forwardToNextSound(ChainOp::Stop);
    forwardToPart(ChainOp::Stop, false);
    TMMDSPComponent::Stop();
}

// ---------------------------------------------------------------------------
// TMMDSPThread

void TMMDSPThread::Resume() {
    m_thread.start([this] {
        // Set before Execute runs, so Current and SynchronizeDSP see this thread from its first
        // line of work.
        t_currentThread = this;
        Execute();
    });
    threadStarted();
}

void TMMDSPThread::endThreads() noexcept {
    try {
        // A timeout of -1 waits with no limit.
        WaitFor(-1);
    } catch (...) {
        // Execute's error has nobody left to go to.
    }
}

bool TMMDSPThread::WaitFor(int TimeoutMs) {
    return m_thread.join(TimeoutMs);
}

void TMMDSPThread::Synchronize(const std::function<void()>& Method) {
    platform::invokeOnMainThread(Method);
}

TMMDSPThread* TMMDSPThread::Current() {
    return t_currentThread;
}

void SynchronizeDSP(const std::function<void()>& Method) {
    // Calls from the main thread, or from threads not started as DSP threads, run Method directly.
    if (!platform::isMainThread()) {
        if (TMMDSPThread* thread = TMMDSPThread::Current()) {
            thread->Synchronize(Method);
            return;
        }
    }
    Method();
}

} // namespace engine
