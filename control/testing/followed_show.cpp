#include "control/testing/followed_show.h"

#include "control/hardware.h"
#include "control/testing/controller_model.h"

#include <algorithm>
#include <map>

namespace control::testing {
namespace {

bool isPositionLine(const std::string& Text) {
    return Text.size() == 4 && Text[0] == 'O';
}

/// One command the show's feed sends from a moment on, with its time.
struct TDue {
    std::string Text;
    int32_t Ms = 0;
};

/// What the feed sends after a state located at Tick: each event's speed
/// command and command, in order, with the speed of the last "N" forgotten
/// as the state leaves it.
std::vector<TDue> dueFrom(const TKlx3List& Show, int32_t Tick) {
    TKlx3List List = Show;
    List.Locate(Tick * 50);
    List.LastSpeed = 0;
    std::vector<TDue> Due;
    for (int32_t i = std::max(List.NextIndex, 0); i < List.Count(); ++i) {
        const int32_t Ms = List.GetEvent(i).Time * 50;
        for (const std::string& Text : {List.BuildSpeedCommand(i), List.BuildCommand(i)})
            if (!Text.empty())
                Due.push_back({Text, Ms});
    }
    return Due;
}

int64_t ms(int64_t Us) {
    return Us / 1000;
}

} // namespace

std::optional<TFollowedRun> FollowedRun(const std::vector<SimulatedCommand>& Commands, size_t From,
                                        const TKlx3List& Show, int32_t UntilMs, int32_t EarlyMs,
                                        int32_t LateMs) {
    const auto isState = [&](size_t i) { return Commands[i].text == "HFFFF7"; };
    size_t H = From;
    while (H < Commands.size() && !isState(H))
        ++H;
    if (H >= Commands.size())
        return std::nullopt;

    TFollowedRun Run;
    std::string& Wrong = Run.Wrong;
    // The state: 16 position lines, the snap, relay and lamp masks, all
    // lamps toggled and the mask again, pulses off and those that run.
    const size_t S = H >= From + 19 ? H - 19 : From;
    bool Whole = H - S == 19;
    for (size_t p = 0; Whole && p < 16; ++p)
        Whole = isPositionLine(Commands[S + p].text) && Commands[S + p].text[1] == "0123456789ABCDEF"[p];
    if (!Whole || Commands[S + 16].text[0] != 'S' || Commands[S + 17].text[0] != 'M' ||
        Commands[S + 18].text[0] != 'R')
        Wrong += "a state that is not whole; ";
    Run.StateAt = S;
    ControllerModel State;
    size_t F = S;
    for (; F < Commands.size(); ++F) {
        const std::string& Text = Commands[F].text;
        const bool Head = F <= H + 2; // up to "LFFFF"
        if (!Head && Text[0] != 'K')
            break;
        if (!applyCommand(State, Text))
            Wrong += "a malformed command \"" + Text + "\" in the state; ";
    }

    // The moments whose state it is, and the commands the show has from
    // each on: the run is the one whose commands came.
    const int32_t LastTick = Show.Count() > 0 ? Show.Events().back().Time + 1 : 0;
    std::map<int32_t, std::pair<int32_t, int32_t>> Located; // first event: ticks from, to
    for (int32_t Tick = 0; Tick <= LastTick; ++Tick) {
        if (replayEvents(Show, Tick) != State)
            continue;
        TKlx3List List = Show;
        List.Locate(Tick * 50);
        auto [It, New] = Located.try_emplace(List.NextIndex, Tick, Tick);
        It->second.second = Tick;
    }
    if (Located.empty()) {
        Run.Wrong += "a state of no moment of the show; ";
        Run.End = Run.Next = F;
        return Run;
    }
    std::vector<TDue> Due;
    size_t Followed = 0;
    for (const auto& [First, Ticks] : Located) {
        std::vector<TDue> Candidate = dueFrom(Show, Ticks.first);
        size_t n = 0;
        while (F + n < Commands.size() && n < Candidate.size() && Commands[F + n].text == Candidate[n].Text)
            ++n;
        if (Due.empty() || n > Followed) {
            Due = std::move(Candidate);
            Followed = n;
            Run.StateTickFrom = Ticks.first;
            Run.StateTickTo = Ticks.second;
        }
    }
    Run.Followed = Followed;
    Run.Expected = Due.size();
    Run.End = F + Followed;

    // Arrival less show time: the same for every command, but for the
    // line's pacing. A command that came right behind the one before (no
    // pause between, only the padding of 50 bytes) waited for the line,
    // which the state at the start or a crowded moment keeps busy: it says
    // nothing of the show's time and may be late. The bytes between tell it,
    // not their arrival times, which a far end reading late on a busy
    // machine stamps in bunches.
    // A speed command goes out as its fade enters the look-ahead, before
    // the pause that times the fade: it has no time of its own.
    const auto waited = [&](size_t n) {
        const size_t i = F + n;
        if (Due[n].Text[0] == 'N')
            return true;
        if (i == 0)
            return false;
        const SimulatedCommand& Before = Commands[i - 1];
        const size_t Padding = size_t(THardware::kMinCommandBytes) - std::min(Before.text.size() + 1, size_t(THardware::kMinCommandBytes));
        return Commands[i].firstByte - Before.endByte <= Padding;
    };
    std::vector<int64_t> Offsets, Paced;
    for (size_t n = 0; n < Followed; ++n) {
        Offsets.push_back(ms(Commands[F + n].completeUs) - Due[n].Ms);
        if (!waited(n))
            Paced.push_back(Offsets.back());
    }
    if (Paced.empty())
        Paced = Offsets;
    if (!Paced.empty()) {
        std::nth_element(Paced.begin(), Paced.begin() + long(Paced.size() / 2), Paced.end());
        Run.OffsetMs = Paced[Paced.size() / 2];
    } else {
        Run.OffsetMs = ms(Commands[H].completeUs) - Run.StateTickFrom * 50;
    }
    for (size_t n = 0; n < Followed; ++n) {
        const int64_t Lead = 50 * std::count_if(Due.begin(), Due.end(), [&](const TDue& D) {
                                 return D.Ms == Due[n].Ms;
                             });
        const int64_t Off = Offsets[n] - Run.OffsetMs;
        if (Off < -(Lead + EarlyMs) && Due[n].Text[0] != 'N')
            Wrong += "\"" + Due[n].Text + "\" of " + std::to_string(Due[n].Ms) + " ms came " +
                     std::to_string(-Off) + " ms early; ";
        else if (Off > LateMs && !waited(n))
            Wrong += "\"" + Due[n].Text + "\" of " + std::to_string(Due[n].Ms) + " ms came " +
                     std::to_string(Off) + " ms late; ";
    }
    // The state was of the play position when it went out. At a start it
    // goes out before the sound does (the device takes its time to start,
    // and the show stands at the locator meanwhile): it may come early,
    // but never after the show has left its moment.
    const int64_t SentAt = ms(Commands[S].firstByteUs) - Run.OffsetMs;
    if (SentAt < int64_t(Run.StateTickFrom) * 50 - 2000 || SentAt > int64_t(Run.StateTickTo + 1) * 50 + LateMs)
        Wrong += "the state of " + std::to_string(Run.StateTickFrom * 50) + ".." +
                 std::to_string(Run.StateTickTo * 50) + " ms went out at " + std::to_string(SentAt) +
                 " ms of the show; ";

    // What follows the run until the next state: nothing, or the link's
    // own state after a stop (it begins with the snap mask).
    size_t Next = Run.End;
    while (Next < Commands.size() && !isState(Next))
        ++Next;
    if (Next < Commands.size())
        Next = Next >= Run.End + 19 ? Next - 19 : Run.End;
    Run.Next = std::max(Next, Run.End);
    int64_t DueBy = UntilMs;
    if (Run.End < Commands.size()) {
        if (Run.End < Run.Next && Commands[Run.End].text[0] != 'S')
            Wrong += "\"" + Commands[Run.End].text + "\" came where the show had \"" +
                     (Followed < Due.size() ? Due[Followed].Text : std::string("nothing")) + "\"; ";
        Run.StoppedAtMs = ms(Commands[Run.End].firstByteUs) - Run.OffsetMs;
        DueBy = std::min<int64_t>(DueBy, *Run.StoppedAtMs - 500);
    }
    if (Followed < Due.size())
        Run.FirstNotFollowedMs = Due[Followed].Ms;
    if (Followed < Due.size() && Due[Followed].Ms <= DueBy)
        Run.FirstMissingMs = Due[Followed].Ms;
    return Run;
}

std::vector<TFollowedRun> FollowedRuns(const std::vector<SimulatedCommand>& Commands,
                                       const TKlx3List& Show, int32_t UntilMs, int32_t EarlyMs,
                                       int32_t LateMs) {
    std::vector<TFollowedRun> Runs;
    size_t From = 0;
    while (std::optional<TFollowedRun> Run = FollowedRun(Commands, From, Show, UntilMs, EarlyMs, LateMs)) {
        From = Run->Next; // past the state found: the search goes on
        Runs.push_back(std::move(*Run));
    }
    return Runs;
}

std::string ListedCommands(const std::vector<SimulatedCommand>& Commands) {
    std::string Text;
    for (const SimulatedCommand& C : Commands)
        Text += C.text + "@" + std::to_string(C.completeUs / 1000) + " ";
    return Text;
}

} // namespace control::testing
