#pragma once
// The main window's view for tests: it keeps what the rules showed, answers
// questions and save dialogs from what the test queued, and hands out the
// stand-in arranger as the arranger window. Header only. Main thread only.

#include "arranger/arranger_links.h"
#include "control/hardware.h"
#include "mainwin/main_view.h"
#include "mainwin/show_files.h"
#include "mainwin/testing/stand_in_arranger.h"

#include <deque>
#include <functional>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

namespace mainwin::testing {

class TRecordingView : public TMainView {
public:
    TRecordingView(TMainArranger& Arranger, TShowFiles& Files) : m_arranger(&Arranger), m_files(&Files) {}

    TMainWindows CreateWindows(control::THardware& Hardware, arranger::TArrangerMainWindow& MainWindow) override {
        HardwareSeen = &Hardware;
        MainWindowSeen = &MainWindow;
        ++WindowsCreated;
        if (OnCreateWindows)
            OnCreateWindows(Hardware, MainWindow);
        return TMainWindows{m_arranger, m_files};
    }
    /// What CreateWindows hands out (a test may give the real arranger
    /// there, made over the controller link the main window made).
    void SetWindows(TMainArranger& Arranger, TShowFiles& Files) {
        m_arranger = &Arranger;
        m_files = &Files;
    }
    std::function<void(control::THardware&, arranger::TArrangerMainWindow&)> OnCreateWindows;
    void BringToFront() override { ++BroughtToFront; }
    int32_t ScreenColorDepth() const override { return Depth; }
    void CreateDiaCache(bool Enabled) override { DiaCacheEnabled = Enabled; }
    void ClearDiaCache() override { ++DiaCacheClears; }
    void SetCaption(const std::string& Text) override { Caption = Text; }
    void ShowMainWindow() override { ++MainShown; }
    void CloseToolWindows() override { ++ToolWindowsClosed; }
    void ProjectLoaded() override { ++ProjectsLoaded; }
    void LockControls(bool Rendering) override {
        Locked = true;
        LockedForRender = Rendering;
    }
    void UnlockControls() override { Locked = false; }
    void SetStartDown(bool Down) override { StartDown = Down; }
    void SetSyncDown(bool Down) override { SyncDown = Down; }
    void SetOverLamp(bool Red) override { OverLamp = Red; }
    void ShowTime(int32_t Ms) override { TimeShown = Ms; }
    void ShowComment(const std::string& Text) override { Comment = Text; }
    void ShowFeedState(control::TFeedState State) override { FeedStates.push_back(State); }
    void ShowLinkStatus(TLinkStatus Status) override { LinkStatuses.push_back(Status); }
    bool LevelPanelVisible() const override { return LevelVisible; }
    bool SpectrumPanelVisible() const override { return SpectrumVisible; }
    void ApplyOptions(const show::TSettings&) override { ++OptionsApplied; }
    void SetBusy(bool On) override { Busy = On; }
    void Beep(uint32_t Sound) override { Beeps.push_back(Sound); }
    void LoadLayoutFromCfg(const std::filesystem::path& Name) override { LayoutsFrom.push_back(Name.string()); }
    void LoadLayoutFromRegistry() override { LayoutsFrom.push_back("registry"); }
    void SaveLayoutToCfg(const std::filesystem::path& Name) override { LayoutsTo.push_back(Name.string()); }

    TAnswer Ask(const std::string& Text, bool WithCancel) override {
        Questions.push_back(Text);
        if (OnAsk)
            OnAsk(); // what holds while a real question is up
        if (Answers.empty())
            return WithCancel ? TAnswer::Cancel : TAnswer::No;
        const TAnswer A = Answers.front();
        Answers.pop_front();
        return A;
    }
    std::optional<std::filesystem::path> AskSaveName(const TFileDialog& Dialog) override {
        return answer(Dialog, SaveDialogs, SaveNames);
    }
    std::optional<std::filesystem::path> AskOpenName(const TFileDialog& Dialog) override {
        return answer(Dialog, OpenDialogs, OpenNames);
    }
    void ShowMessage(const std::string& Text, TMessageKind Kind) override {
        Messages.push_back(Text);
        Kinds.push_back(Kind);
        if (OnMessage)
            OnMessage(); // what runs while a real box is up
    }
    std::function<void()> OnMessage;
    std::function<void()> OnAsk;
    void ShowNotice(const std::string& Text) override {
        Notices.push_back(Text);
        Notice = Text;
    }
    void HideNotice() override { Notice.clear(); }

    // Set by the test.
    int32_t Depth = 24;
    bool LevelVisible = true;
    bool SpectrumVisible = true;
    std::deque<TAnswer> Answers;
    std::deque<std::optional<std::filesystem::path>> SaveNames;
    std::deque<std::optional<std::filesystem::path>> OpenNames;

    // Recorded.
    control::THardware* HardwareSeen = nullptr;
    arranger::TArrangerMainWindow* MainWindowSeen = nullptr;
    int32_t BroughtToFront = 0;
    int32_t WindowsCreated = 0;
    std::optional<bool> DiaCacheEnabled;
    int32_t DiaCacheClears = 0;
    std::string Caption;
    int32_t MainShown = 0;
    int32_t ToolWindowsClosed = 0;
    int32_t ProjectsLoaded = 0;
    bool Locked = false;
    bool LockedForRender = false;
    bool StartDown = false;
    bool SyncDown = false;
    bool OverLamp = false;
    int32_t TimeShown = 0;
    std::string Comment;
    std::vector<control::TFeedState> FeedStates;
    std::vector<TLinkStatus> LinkStatuses;
    /// The notice open now (empty: none).
    std::string Notice;
    int32_t OptionsApplied = 0;
    bool Busy = false;
    std::vector<uint32_t> Beeps;
    std::vector<std::string> LayoutsFrom;
    std::vector<std::string> LayoutsTo;
    std::vector<std::string> Questions;
    std::vector<TFileDialog> SaveDialogs;
    std::vector<TFileDialog> OpenDialogs;
    std::vector<std::string> Messages;
    std::vector<TMessageKind> Kinds;
    std::vector<std::string> Notices;

private:
    /// Keeps the dialog and gives the next queued name (none: cancelled).
    static std::optional<std::filesystem::path> answer(const TFileDialog& Dialog, std::vector<TFileDialog>& Dialogs,
                                                       std::deque<std::optional<std::filesystem::path>>& Names) {
        Dialogs.push_back(Dialog);
        if (Names.empty())
            return std::nullopt;
        std::optional<std::filesystem::path> Name = Names.front();
        Names.pop_front();
        return Name;
    }

    TMainArranger* m_arranger;
    TShowFiles* m_files;
};

/// Project files for tests: a "project" is a text file whose first line is
/// "KALEON Data-File" (a second line "damaged" makes it a damaged one);
/// reading one notes its name, writing one writes that line (".kl5" in
/// place of another extension) unless the test makes writing fail.
class TFakeShowFiles : public TShowFiles {
public:
    void NewProject() override { ++NewProjects; }
    TReadStatus ReadProject(const std::filesystem::path& Name) override {
        Reads.push_back(Name.string());
        if (OnRead)
            OnRead(); // what runs while the reader shows a message
        std::ifstream In(Name);
        if (!In)
            return TReadStatus::Missing;
        std::string Line;
        std::getline(In, Line);
        if (Line != "KALEON Data-File")
            return TReadStatus::Refused;
        return std::getline(In, Line) && Line == "damaged" ? TReadStatus::Damaged : TReadStatus::Read;
    }
    std::filesystem::path WriteProject(const std::filesystem::path& Name) override {
        if (FailWrites)
            throw ESaveError("Cannot write " + Name.string() + ": disk full");
        std::filesystem::path Written = Name;
        Written.replace_extension(".kl5");
        std::ofstream(Written) << "KALEON Data-File\n";
        Writes.push_back(Written.string());
        return Written;
    }
    void ReadMissingAudio(const std::filesystem::path& Name) override { AudioReads.push_back(Name.string()); }
    void ResetUserCurves() override { ++CurveResets; }

    bool FailWrites = false;
    std::function<void()> OnRead;
    std::vector<std::string> Reads;
    std::vector<std::string> Writes;
    std::vector<std::string> AudioReads;
    int32_t CurveResets = 0;
    int32_t NewProjects = 0;
};

} // namespace mainwin::testing
