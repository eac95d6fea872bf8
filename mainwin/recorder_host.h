#pragma once
// What the recorder asks of the main window: the SYNC output, which must be
// off while the recorder uses the sound card and on again afterwards when
// the user's SYNC choice is on; the record button, which stays down while
// the recorder runs; and the arranger, which takes a recorded file and lets
// the user drop it on an audio lane. The main window implements it; tests
// use TRecorderHostStub (mainwin/testing/recorder_host_stub.h).
//
// Threads: main thread only.

#include <string>

namespace mainwin {

class TRecorderHost {
public:
    virtual ~TRecorderHost() = default;
    /// Whether SYNC output runs now (the main window's SyncOutput).
    virtual bool SyncOutput() const = 0;
    /// The user's SYNC choice (the main window's SyncMode).
    virtual bool SyncMode() const = 0;
    /// The main window's SetSyncOutput: switches SYNC output on or off.
    /// May raise (the wave output's errors); the recorder shows them.
    virtual void SetSyncOutput(bool On) = 0;
    /// Presses or releases the main window's record button (BtnRecord).
    virtual void SetRecordButtonDown(bool Down) = 0;
    /// The arranger's InsertWaveFile: the file becomes a new sample that the
    /// user drops on an audio lane (the arranger asks its own questions,
    /// such as converting another sample rate).
    virtual void InsertWaveFile(const std::string& FileName) = 0;
    /// How the show places the wave FileName ("audio lane C (2 samples)");
    /// empty when no sample plays it. Asked before a recording replaces it.
    virtual std::string ShowUseOfWave(const std::string& FileName) const = 0;
    /// A take has taken the place of the wave FileName (or grown there):
    /// every sample that plays it reads it anew (arranger/replaced_wave.h).
    virtual void WaveFileReplaced(const std::string& FileName) = 0;
};

} // namespace mainwin
