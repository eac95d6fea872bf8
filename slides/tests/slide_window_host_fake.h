#pragma once
// The rest of the program as the slide windows' models see it in tests:
// cue uses by slide ID, questions answered from a queue (Cancel when it is
// empty), picture dialogs answered with set files, and every call counted.

#include "slides/slide_window_host.h"

#include <deque>
#include <map>
#include <string>
#include <vector>

namespace slides::testing {

class TFakeSlideHost : public TSlideWindowHost {
public:
    std::map<uint32_t, int32_t> Uses; // cues per slide ID
    std::deque<TAnswer> Answers;
    /// Questions are kept open here instead of being answered.
    bool KeepQuestionsOpen = false;
    std::vector<std::function<void(TAnswer)>> OpenQuestions;
    std::vector<std::string> Questions;
    std::vector<std::string> Informations;
    std::vector<std::string> PictureFiles; // the picture dialog's answer
    std::vector<uint32_t> Replaced;
    std::vector<uint32_t> RepaintedCues;
    std::vector<uint32_t> DeletedCuesOf;
    int32_t AssignResult = 0;
    bool SaveResult = true;
    int Rebuilds = 0;
    int LaneRepaints = 0;
    int Modified = 0;
    int Saves = 0;
    int Assignments = 0;

    void BuildAllCueLists() override { ++Rebuilds; }
    void RepaintSlideCues(const show::TDia* Dia) override;
    void RepaintSlideLanes() override { ++LaneRepaints; }
    int32_t CountSlideUses(const show::TDia* Dia) const override;
    void DeleteSlideCues(const show::TDia* Dia) override;
    int32_t AssignSlidesToTrays() override {
        ++Assignments;
        return AssignResult;
    }
    void SetProjectModified() override { ++Modified; }
    bool SaveProject() override {
        ++Saves;
        return SaveResult;
    }
    void HandlePlayKeys(uint16_t&) override {}
    void Ask(const std::string& Text, TAskButtons Buttons, TAskKind Kind,
             std::function<void(TAnswer)> Done) override;
    void Inform(const std::string& Text, bool Error) override;
    void OpenPictures(const std::string& Title, const std::string& Filter,
                      std::function<void(std::vector<std::string> Files)> Done,
                      const arranger::TPictureChoice& Choice) override;
    void PictureReplaced(uint32_t ID) override { Replaced.push_back(ID); }
};

} // namespace slides::testing
