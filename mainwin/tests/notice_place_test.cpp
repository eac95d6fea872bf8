// Where the notice of the controller line stands: near the main window's
// bars, over no title bar, dialog or bar where there is room, over the
// show only when nothing else is left.

#include "mainwin/notice_place.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using mainwin::NoticePlace;
using mainwin::TNoticeArea;
using mainwin::TNoticeCover;

constexpr engine::TRect Screen{0, 0, 1280, 720};
// The main window's bars and, below them, a tool window on the left.
constexpr TNoticeArea Bars{{0, 0, 1280, 90}, TNoticeCover::Never};
constexpr TNoticeArea TraysTitle{{0, 90, 540, 110}, TNoticeCover::Never};
constexpr TNoticeArea Trays{{0, 110, 540, 245}, TNoticeCover::ToolWindow};
// The show below the tool windows, taking the rest of the screen.
constexpr TNoticeArea ShowTitle{{0, 335, 1280, 355}, TNoticeCover::Never};
constexpr TNoticeArea Show{{0, 355, 1280, 720}, TNoticeCover::Show};

struct TPlaceCase {
    const char* Name;
    std::vector<TNoticeArea> Areas;
    engine::TPoint Wanted;
    engine::TPoint Place;
};

class NoticePlaces : public ::testing::TestWithParam<TPlaceCase> {};

TEST_P(NoticePlaces, TheNoticeCoversTheLeastItCanNearestItsWantedPlace) {
    const TPlaceCase& C = GetParam();
    const engine::TPoint Place = NoticePlace(Screen, 500, 106, C.Wanted, C.Areas);
    EXPECT_EQ(Place.X, C.Place.X);
    EXPECT_EQ(Place.Y, C.Place.Y);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, NoticePlaces,
    ::testing::Values(
        // Nothing in the way: where it is wanted.
        TPlaceCase{"AnEmptyScreen", {Bars}, {390, 90}, {390, 90}},
        // Wanted over a tool window's title bar: on the empty screen beside it.
        TPlaceCase{"BesideATitleBar", {Bars, TraysTitle, Trays}, {390, 90}, {540, 90}},
        // The tool windows take the screen's width, and the empty strip
        // between them and the show is too low for the notice: it covers
        // as little of a tool window's inside as it can, but not the show
        // nor its title bar.
        TPlaceCase{"OverAToolWindowRatherThanTheShow",
                   {Bars,
                    {{0, 90, 1280, 110}, TNoticeCover::Never},
                    {{0, 110, 1280, 245}, TNoticeCover::ToolWindow},
                    ShowTitle,
                    Show},
                   {390, 90},
                   {390, 229}},
        // No room but over the show: over the show, below its title bar.
        TPlaceCase{"OverTheShowWhenNothingElseIsLeft",
                   {Bars, {{0, 90, 1280, 335}, TNoticeCover::Never}, ShowTitle, Show},
                   {390, 90},
                   {390, 355}},
        // Wanted beyond the screen's edge: inside it.
        TPlaceCase{"InsideTheScreen", {Bars}, {1000, 90}, {780, 90}}),
    [](const auto& Info) { return std::string(Info.param.Name); });

} // namespace
