#pragma once
// The main window as the copy window sees it, for tests: a sound card that
// can be taken away, a count of wave input renewals, and the displays'
// settings as they stand.

#include "cdcopy/cd_copy_host.h"

namespace cdtest {

class FakeHost : public cdcopy::TCDCopyHost {
public:
    bool SoundCardPresent() const override { return soundCard; }
    void RenewWaveInputDevice() override { ++renewed; }
    cdcopy::TLevelDisplaySettings LevelDisplays() const override { return displays; }
    void SetLevelDisplays(const cdcopy::TLevelDisplaySettings& Settings) override { displays = Settings; }

    bool soundCard = true;
    int renewed = 0;
    cdcopy::TLevelDisplaySettings displays;
};

} // namespace cdtest
