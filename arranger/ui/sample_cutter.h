#pragma once
// A sample of an audio lane edited in the wave cutter (the sample-edit
// command): SYNC output goes off, the sample's overview is built, the
// cutter opens modal in its reduced mode on the sample's wave, cuts and
// volume points, placed at the cutter's saved rectangle; on OK the cuts,
// the volume curve and the play range go back into the sample
// (arranger/sample_cutter_edit.h) and the lane redraws it. Whatever the
// path (OK, Cancel, a wave that does not load, an error), the cutter is
// freed, SYNC output comes back and the cutter's rectangle is kept.
//
// The cutter is reached through TSampleCutterWindow, so tests put a stub in
// its place (SetSampleCutterFactory). Main thread only.

#include "arranger/arranger_model.h"
#include "arranger/sample_cutter_edit.h"

#include <QRect>

#include <functional>
#include <memory>
#include <optional>

class QDialog;
class QWidget;

namespace arranger {

/// Where the cutter window stands (the window layouts keep it).
inline std::optional<QRect> CutterRect;

/// The cutter as the arranger opens it on a sample.
class TSampleCutterWindow {
public:
    virtual ~TSampleCutterWindow() = default;
    /// The window, shown modal through the editor dialog service; its
    /// result is Accepted for OK.
    virtual QDialog& Dialog() = 0;
    /// Loads the sample's wave with its cuts, markers and volume points and
    /// takes the arranger's reduced mode; the cutter's locator moves the
    /// arranger's locator through OnLocator (StartMs is the sample's start
    /// on the time line). False when it did not load (its error shown).
    virtual bool Load(const show::TSample& Sample, int32_t StartMs,
                      std::function<void(int32_t Ms)> OnLocator) = 0;
    /// The cutter's cuts, volume points and play range after OK.
    virtual TCutterEdit Result() = 0;
};

using TSampleCutterFactory = std::function<std::unique_ptr<TSampleCutterWindow>(QWidget* Parent)>;
/// Installs the cutter the arranger opens (tests install a stub); an empty
/// factory restores the wave cutter.
void SetSampleCutterFactory(TSampleCutterFactory Factory);
/// The factory installed (empty: the wave cutter).
const TSampleCutterFactory& InstalledSampleCutterFactory();

/// Opens the cutter on sample Index of audio lane Lane; nothing for no
/// sample or an empty wave. Returns at once: the edit goes back into the
/// sample when the cutter closes with OK.
void EditSampleInCutter(TArrangerModel& Model, TArrangerMainWindow& MainWindow, QWidget& Owner,
                        int32_t Lane, int32_t Index);

} // namespace arranger
