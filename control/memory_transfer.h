#pragma once
// The controller memory dialog without its window: it reads the dissolve
// controller's directory of memory places, tells each place's capacity,
// and loads the compiled show into the chosen place as Intel HEX lines,
// each acknowledged by the controller with "Y". The memory dialog
// (control/mem_form.h) shows this model; the main window opens it after
// ReadDirectory has succeeded.
//
// From the directory request until the dialog closes, and throughout an
// upload, the dialog reads the port itself: the link leaves received bytes
// alone, so it cannot eat the controller's answers. Every wait runs through
// the link's delay, so the main loop runs on (a full place takes minutes at
// 9600 baud) and tests move a clock instead of sleeping. An upload that
// stops (no answer, a wrong one, a line that takes nothing) says so.
//
// Main thread only.

#include "control/controller_events.h"
#include "control/memory_directory.h"
#include "control/memory_image.h"

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace control {

class THardware;

/// What an upload says when the controller answered a line with anything
/// but "Y" (it is there and said no; language text 355 says that it is silent).
inline constexpr const char* ControllerRefusedText = "The controller refused this line of the upload.";

class TMemTransfer {
public:
    /// The link stays the caller's and outlives the model.
    explicit TMemTransfer(THardware& Link);
    ~TMemTransfer();
    TMemTransfer(const TMemTransfer&) = delete;
    TMemTransfer& operator=(const TMemTransfer&) = delete;

    // --- hooks the window and the main window set ---
    /// Asks a Yes/No question; without one the answer is No.
    std::function<bool(const std::string& Question)> AskYesNo;
    /// Releases the main window's SYNC button (called in cue-signal mode 0
    /// whenever the dialog takes the link offline).
    std::function<void()> ReleaseSync;
    /// Blocks sent so far of all the upload sends.
    std::function<void(int32_t Done, int32_t Total)> OnProgress;
    /// Compiles the show when the main window has no event list.
    std::function<TKlx3List()> CompileShow;

    /// The project's file, for the name in the header.
    std::string ProjectFileName;
    /// The dialog's "internal clock" check box, for the header.
    bool InternalClock = false;

    /// Puts the link online and asks the controller for its directory. On
    /// failure the link goes offline with its port closed (and SYNC is
    /// released in cue-signal mode 0); false then.
    bool ReadDirectory();
    const TMemDirectory& Directory() const { return m_directory; }
    /// Takes a directory read elsewhere (a test's, or a window test's).
    void UseDirectory(TMemDirectory Directory, int32_t Model);
    /// The controller model the directory was read from.
    int32_t Model() const { return m_model; }

    /// The event list to load: the main window's (not owned; it outlives
    /// the model), or nullptr for one compiled by Prepare.
    void SetEvents(const TKlx3List* Events);
    /// What showing the dialog does: compiles the show (CompileShow) when
    /// no list was given, and selects the first place.
    void Prepare();
    /// Events the memory takes (the list's, dimmer rates left out).
    int32_t EventCount() const;

    /// Selects the grid row (1 = the first place) and so the start caption.
    void SelectRow(int32_t Row);
    int32_t SelectedRow() const { return m_row; }
    /// Language text 352 with " (%d Cues)": the row and the event count.
    std::string StartCaption() const;

    enum class TStartResult {
        Refused,     // the show does not fit the place (text 353 shown)
        Declined,    // the user answered No
        Transferred, // the place holds the show
        Failed,      // the upload stopped (reported)
    };
    /// The start button: checks the place's capacity, asks (text 354) and
    /// loads the show into the selected place.
    TStartResult Start();

    /// The upload into place Place (0..3); false when it stopped on the way
    /// (reported to the user). Nothing is sent after a line that was not
    /// acknowledged.
    bool Transfer(int32_t Place);

    enum class TAck {
        Yes,         // "Y"
        WrongAnswer, // another byte came first
        NoAnswer,    // nothing within the time
        LineStalled, // what was queued never left
        PortClosed,
    };
    /// Waits until everything queued is on the line, then up to Ms for the
    /// controller's answer; clock ticks are skipped.
    TAck WaitAck(int32_t Ms);

    /// What closing the dialog does: frees a list it compiled, takes the
    /// link offline with its port closed and, in cue-signal mode 0,
    /// releases SYNC.
    void Close();

    /// The lines the last upload sent (without CR), for the window's
    /// progress and the tests.
    const std::vector<std::string>& SentLines() const { return m_sentLines; }

private:
    const TKlx3List* events() const;
    void giveUpLink();
    void report(const TUploadStep& Step, TAck Ack);
    bool send(const std::string& Line);

    THardware& m_link;
    TMemDirectory m_directory;
    int32_t m_model = 0;
    const TKlx3List* m_events = nullptr;
    std::optional<TKlx3List> m_ownEvents;
    int32_t m_row = 1;
    std::vector<std::string> m_sentLines;
};

} // namespace control
