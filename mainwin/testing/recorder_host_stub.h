#pragma once
// A main window for the recorder's tests: it records what the recorder asks
// of it (SYNC output switched, the record button, the files handed to the
// arranger) and switches SYNC output as told.

#include "mainwin/recorder_host.h"

#include <stdexcept>
#include <string>
#include <vector>

namespace mainwin::testing {

class TRecorderHostStub : public TRecorderHost {
public:
    bool syncOutput = false;
    bool syncMode = false;
    bool recordButtonDown = false;
    /// SetSyncOutput raises with this text when it is not empty.
    std::string syncError;
    /// Every call in order: "sync on", "sync off", "button down", "button up",
    /// "insert <file>", "replaced <file>".
    std::vector<std::string> calls;
    std::vector<std::string> inserted;
    /// ShowUseOfWave's answer for a file; empty for the others.
    std::string placedFile, placedUse;

    bool SyncOutput() const override { return syncOutput; }
    bool SyncMode() const override { return syncMode; }
    void SetSyncOutput(bool On) override {
        calls.push_back(On ? "sync on" : "sync off");
        if (!syncError.empty())
            throw std::runtime_error(syncError);
        syncOutput = On;
    }
    void SetRecordButtonDown(bool Down) override {
        calls.push_back(Down ? "button down" : "button up");
        recordButtonDown = Down;
    }
    void InsertWaveFile(const std::string& FileName) override {
        calls.push_back("insert " + FileName);
        inserted.push_back(FileName);
    }
    void WaveFileReplaced(const std::string& FileName) override {
        calls.push_back("replaced " + FileName);
    }
    std::string ShowUseOfWave(const std::string& FileName) const override {
        return FileName == placedFile ? placedUse : std::string();
    }
};

} // namespace mainwin::testing
