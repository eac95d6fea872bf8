#pragma once
// What the slide windows (tray window, light table, title editor) ask of
// the rest of the program: the arranger's cue lists and slide lanes, the
// main window's project, and the user through questions and the picture
// dialog. Questions answer through a callback, so a window never runs a
// nested event loop and tests answer at once. Main thread only.

#include "arranger/editor_host.h"

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace show {
class TDia;
}

namespace slides {

using arranger::TAnswer;

/// The buttons of a question.
enum class TAskButtons : uint8_t { OkCancel, YesNoCancel };
/// How a question looks.
enum class TAskKind : uint8_t { Confirmation, Warning };

class TSlideWindowHost {
public:
    virtual ~TSlideWindowHost() = default;

    // --- The arranger ---------------------------------------------------------

    /// Rebuilds and publishes the cue lists (BuildAllCueLists).
    virtual void BuildAllCueLists() = 0;
    /// Redraws the cues that show the slide.
    virtual void RepaintSlideCues(const show::TDia* Dia) = 0;
    /// Every slide lane redraws its shown range.
    virtual void RepaintSlideLanes() = 0;
    /// How many cues show the slide.
    virtual int32_t CountSlideUses(const show::TDia* Dia) const = 0;
    /// Deletes every cue showing the slide; the cue lists are rebuilt.
    virtual void DeleteSlideCues(const show::TDia* Dia) = 0;
    /// Places the light-table slides that cues use into tray slots; the
    /// number the assignment reports.
    virtual int32_t AssignSlidesToTrays() = 0;

    // --- The main window -------------------------------------------------------

    virtual void SetProjectModified() = 0;
    /// Saves the project under its name (asking for one when it has none);
    /// false when it was not saved.
    virtual bool SaveProject() = 0;
    /// A key the slide windows do not take; 0 when it was taken.
    virtual void HandlePlayKeys(uint16_t& Key) = 0;

    // --- The user --------------------------------------------------------------

    /// Asks Text; Done gets the button chosen (closing the box: Cancel).
    virtual void Ask(const std::string& Text, TAskButtons Buttons, TAskKind Kind,
                     std::function<void(TAnswer)> Done) = 0;
    /// Shows Text as information (an error when Error).
    virtual void Inform(const std::string& Text, bool Error) = 0;
    /// The picture open dialog (several existing files, or one as Choice
    /// says, opening in Choice's folder); Done gets the chosen files, none
    /// when cancelled.
    virtual void OpenPictures(const std::string& Title, const std::string& Filter,
                              std::function<void(std::vector<std::string> Files)> Done,
                              const arranger::TPictureChoice& Choice = {}) = 0;
    /// The slide's picture file was written anew: its thumbnail goes.
    virtual void PictureReplaced(uint32_t) {}
    /// The hourglass on (true) and off again.
    virtual void BusyCursor(bool) {}
    /// Lets the windows paint what changed (during a long import).
    virtual void ProcessPendingEvents() {}
};

/// Asks nothing and answers nothing: for code that needs a host but whose
/// work reaches none of it (loading a layout, painting).
class TSlideWindowHostStub : public TSlideWindowHost {
public:
    void BuildAllCueLists() override {}
    void RepaintSlideCues(const show::TDia*) override {}
    void RepaintSlideLanes() override {}
    int32_t CountSlideUses(const show::TDia*) const override { return 0; }
    void DeleteSlideCues(const show::TDia*) override {}
    int32_t AssignSlidesToTrays() override { return 0; }
    void SetProjectModified() override {}
    bool SaveProject() override { return false; }
    void HandlePlayKeys(uint16_t&) override {}
    void Ask(const std::string&, TAskButtons, TAskKind, std::function<void(TAnswer)>) override {}
    void Inform(const std::string&, bool) override {}
    void OpenPictures(const std::string&, const std::string&, std::function<void(std::vector<std::string>)>,
                      const arranger::TPictureChoice&) override {}
};

} // namespace slides
