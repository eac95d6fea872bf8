#pragma once
// TWaveFileSource: the chain source of the encoder tool's batch. It reads the
// sample data of one wave file, in the file's own format, into the buffers a
// trigger asks for, and reports the end of the data. It is the small part of
// a wave file component the batch needs: no looping, no positioning.
//
// Threads: SetFileName, Open and Close belong to the main thread; BufferLoad
// runs in the driving component's thread.

#include "engine/mm_dsp_component.h"
#include "engine/wave_io.h"

#include <cstdint>
#include <stdexcept>
#include <string>

namespace encoder {

class EWaveSourceError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

class TWaveFileSource : public engine::TMMDSPComponent {
public:
    explicit TWaveFileSource(engine::TMMComponent* Owner = nullptr);
    ~TWaveFileSource() override;

    bool PublishesOutput() const override { return true; }

    const std::string& FileName() const { return m_fileName; }
    /// Reads the file's header and passes its format down the chain. Raises
    /// EWaveSourceError when the file is not a readable wave file (the chain
    /// then has no format). Not while open.
    void SetFileName(const std::string& Value);

    /// Opens the file for reading from its first sample.
    void Open() override;
    void Close() override;
    /// Fills the buffer from the file; MoreBuffers stays true while data is
    /// left after it. Driving thread.
    void BufferLoad(engine::PWaveHdr lpWaveHdr, bool& MoreBuffers) override;

private:
    std::string m_fileName;
    engine::PWaveIOInfo m_info;
    bool m_reading = false;
};

} // namespace encoder
