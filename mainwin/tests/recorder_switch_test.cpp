// The recording switch: which part of each flushed chunk goes into the file
// and which drops are gaps in it. Positions are bytes of the queued stream.
#include "mainwin/recorder_switch.h"

#include <gtest/gtest.h>

namespace {
using mainwin::TRecordSwitch;
using Part = TRecordSwitch::TPart;

TEST(RecordSwitch, AStartTakesWhatIsQueuedAndAStopKeepsWhatWasQueuedBeforeIt) {
    TRecordSwitch s;
    s.Queued(100);
    EXPECT_EQ(s.Flushed(60), (Part{})) << "nothing is written while off";
    s.Queued(100);
    s.SetOn(true); // the writer stands at 60: 60..200 is queued and goes in
    s.Queued(100);
    EXPECT_EQ(s.Flushed(100), (Part{0, 100}));
    s.SetOn(false); // the queue stands at 300
    s.Queued(100);
    EXPECT_EQ(s.Flushed(200), (Part{0, 140})) << "160..300 goes in, 300.. stays out";
    EXPECT_EQ(s.Flushed(40), (Part{}));
}

TEST(RecordSwitch, AStartBeforeTheWriterReachedTheStopContinuesTheStretch) {
    TRecordSwitch s;
    s.Queued(100);
    s.SetOn(true);
    s.SetOn(false); // stop at 100, nothing flushed yet
    s.Queued(100);
    s.SetOn(true); // the writer is still at 0: what lies between goes in
    EXPECT_EQ(s.Flushed(200), (Part{0, 200}));

    s.SetOn(false); // stop at 200, and the writer passes it
    s.Queued(100);
    EXPECT_EQ(s.Flushed(50), (Part{}));
    s.SetOn(true); // a new stretch from the writer's place, 250
    EXPECT_EQ(s.Flushed(50), (Part{0, 50}));
}

TEST(RecordSwitch, OnlyDropsInsideTheRecordedStretchAreLost) {
    TRecordSwitch s;
    s.Dropped(10); // at 0, before anything: never inside
    s.Queued(100);
    s.Dropped(20); // at 100: in the pre-roll the start takes
    s.Queued(100);
    EXPECT_EQ(s.LostBytes(), 0);
    s.SetOn(true); // writer at 0, so the stretch starts at 0
    EXPECT_EQ(s.LostBytes(), 20);
    s.Dropped(30); // at 200, while recording
    s.Dropped(5);  // same place: one gap
    s.Queued(100);
    EXPECT_EQ(s.LostBytes(), 55);
    s.SetOn(false); // stop at 300
    s.Dropped(40);  // at 300: after the stop
    EXPECT_EQ(s.Flushed(300), (Part{0, 300}));
    EXPECT_EQ(s.LostBytes(), 55);
    EXPECT_EQ(s.DroppedBytes(), 105);
    EXPECT_EQ(s.OfferedBytes(), 405);

    s.Queued(100);
    EXPECT_EQ(s.Flushed(50), (Part{})) << "the writer passes the stop";
    s.SetOn(true); // a new stretch from 350
    s.Queued(100);
    s.Flushed(150);
    EXPECT_EQ(s.LostBytes(), 55) << "the drop at the stop lies outside both stretches";
}

TEST(RecordSwitch, ADropWhereAStretchContinuesIsAGap) {
    TRecordSwitch s;
    s.SetOn(true);
    s.Queued(100);
    s.SetOn(false);
    EXPECT_EQ(s.Flushed(100), (Part{0, 100}));
    s.Dropped(10); // at 100, the stop
    s.SetOn(true); // the writer stands at the stop: the file goes on from 100
    s.Queued(100);
    EXPECT_EQ(s.Flushed(100), (Part{0, 100}));
    EXPECT_EQ(s.LostBytes(), 10);
}

TEST(RecordSwitch, ADropRightBeforeTheStopIsNotInsideTheFile) {
    TRecordSwitch s;
    s.SetOn(true);
    s.Queued(100);
    s.Dropped(50); // at 100
    s.SetOn(false); // at 100: the file ends before the drop
    EXPECT_EQ(s.LostBytes(), 0);
}

TEST(RecordSwitch, ManyGapsBeforeTheWriterStillCountEveryByte) {
    TRecordSwitch s;
    s.SetOn(true);
    for (int i = 0; i < 200; ++i) {
        s.Queued(10);
        s.Dropped(1);
    }
    EXPECT_EQ(s.LostBytes(), 200);
    s.Queued(10);
    s.Flushed(2010);
    EXPECT_EQ(s.LostBytes(), 200);
}

TEST(RecordSwitch, ResetForgetsTheFile) {
    TRecordSwitch s;
    s.SetOn(true);
    s.Queued(100);
    s.Dropped(10);
    s.Queued(100);
    s.Written(100);
    s.Reset();
    EXPECT_FALSE(s.On());
    EXPECT_EQ(s.WrittenBytes(), 0);
    EXPECT_EQ(s.LostBytes(), 0);
    EXPECT_EQ(s.OfferedBytes(), 0);
    s.Queued(50);
    EXPECT_EQ(s.Flushed(50), (Part{}));
}

} // namespace
