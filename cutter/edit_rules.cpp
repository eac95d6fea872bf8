/*
 * Carries markers, fade points and cuts through the cutter's Copy/Trim, Delete and Paste edits.
 * The Carry rules fill a fresh list for the extracted piece, shifted by -S. The Delete rules drop
 * what lies in S..E and shift later entries by -(E - S). The Paste rules shift entries after P by
 * +C and splice in the clip's entries. A marker and its region partner are always handled
 * together, and the fade rules add boundary points to hold the curve's levels at a joint, then
 * remove those that add nothing.
 */
#include "cutter/edit_rules.h"

#include <algorithm>
#include <limits>
#include <vector>

namespace cutter {

using namespace engine;

namespace {

// A linear scan; NewIDExcept calls it once for each candidate ID.
bool idUsed(const TMMMarkerList& List, int32_t ID) {
    for (int32_t i = 0; i < List.Count(); ++i)
        if (List.Markers(i).ID == ID)
            return true;
    return false;
}

/// Inserts Point at its place unless a point already stands at its
/// position (that one stays): true when it went in.
bool addFadePoint(TMMFadeList& Fades, const TMMFadePoint& Point) {
    // A point already at this position wins, so PasteFades' boundary points, which it adds first,
    // are kept over clip points landing on the same positions.
    if (Fades.IndexOfPosition(Point.Position) >= 0)
        return false;
    const int32_t index = Fades.FindIndex(Point.Position);
    // An index outside the list appends the point instead of inserting it.
    if (index < 0 || index >= Fades.Count())
        Fades.Add(Point);
    else
        Fades.Insert(index, Point);
    return true;
}

TMMFadePoint fadePoint(int32_t Position, int32_t Level) {
    TMMFadePoint p;
    p.Position = Position;
    p.Level = Level;
    return p;
}

/// Whether the point at Position lies on the line through its neighbours
/// Before and After (positions); false when either is missing.
bool onLine(const TMMFadeList& Fades, int32_t Before, int32_t Position, int32_t After) {
    // A neighbour equal to Position means neighbour found none, so the point counts as needed.
    if (Before == Position || After == Position)
        return false;
    const int32_t a = Fades.IndexOfPosition(Before);
    const int32_t m = Fades.IndexOfPosition(Position);
    const int32_t b = Fades.IndexOfPosition(After);
    if (a < 0 || m < 0 || b < 0)
        return false;
    const TMMFadePoint& pa = Fades.Points(a);
    const TMMFadePoint& pm = Fades.Points(m);
    const TMMFadePoint& pb = Fades.Points(b);
    // The slopes are compared cross-multiplied in 64 bits, so no division is needed. For (0, 100),
    // (5, 150), (10, 200) both sides are 500, so the middle point lies on the line.
    return int64_t{pm.Level - pa.Level} * (int64_t{pb.Position} - pa.Position) ==
           int64_t{pb.Level - pa.Level} * (int64_t{pm.Position} - pa.Position);
}

/// The position of the point before (or after) the one at Position; the
/// position itself when there is none.
int32_t neighbour(const TMMFadeList& Fades, int32_t Position, int32_t Step) {
    const int32_t i = Fades.IndexOfPosition(Position);
    const int32_t j = i + Step;
    // Returns Position itself when Position has no point or the step leaves the list, which onLine
    // then treats as no neighbour.
    return i < 0 || j < 0 || j >= Fades.Count() ? Position : Fades.Points(j).Position;
}

void removeAt(TMMFadeList& Fades, int32_t Position) {
    const int32_t i = Fades.IndexOfPosition(Position);
    if (i >= 0)
        Fades.Delete(i);
}

} // namespace

int32_t NewIDExcept(const TMMMarkerList& List, int32_t Except) {
    // Starts from the list's own new ID and walks upward, wrapping from the int32 maximum to 1,
    // until the candidate is neither Except nor in use.
    int32_t id = List.NewID();
    while (id == Except || idUsed(List, id))
        id = id == std::numeric_limits<int32_t>::max() ? 1 : id + 1;
    return id;
}

void CarryMarkers(const TMMMarkerList& Src, int32_t S, int32_t E, TMMMarkerList& Dst) {
    TMMUpdateScope update(Dst);
    Dst.Clear();
    for (int32_t i = 0; i < Src.Count(); ++i) {
        const TMMMarker& m = Src.Markers(i);
        // Both ends are inclusive, so a marker at E is carried too, at offset E - S.
        if (m.Offset < S || m.Offset > E)
            continue;
        TMMMarker copy = m;
        copy.Offset = m.Offset - S;
        const int32_t p = Src.PartnerIndex(i);
        // Only a partner outside S..E unlinks the copy; copies whose partner is also carried keep
        // their ID and NextID, and Dst was cleared so they meet no other IDs.
        if (p >= 0 && (Src.Markers(p).Offset < S || Src.Markers(p).Offset > E)) {
            copy.NextID = 0;
            copy.Color = PlainMarkerColor;
        }
        Dst.AddMarker(copy);
    }
}

void CarryFades(const TMMFadeList& Src, int32_t S, int32_t E, int32_t Length, TMMFadeList& Dst) {
    Dst.Clear();
    // The end points go in first, so the carried piece starts and ends at the levels the source
    // curve had at S and E.
    Dst.Add(fadePoint(0, Src.LevelAt(S)));
    Dst.Add(fadePoint(Length, Src.LevelAt(E)));
    for (int32_t i = 0; i < Src.Count(); ++i) {
        const TMMFadePoint& p = Src.Points(i);
        if (p.Position >= S && p.Position <= E)
            Dst.InsertPoint(fadePoint(p.Position - S, p.Level), false);
    }
}

void DeleteMarkers(TMMMarkerList& Markers, int32_t S, int32_t E) {
    TMMUpdateScope update(Markers);
    // IDs are gathered first and deleted afterwards, so no deletion shifts an index the partner
    // lookup still needs; a partner outside S..E goes with its marker.
    std::vector<int32_t> doomed;
    for (int32_t i = 0; i < Markers.Count(); ++i) {
        const TMMMarker& m = Markers.Markers(i);
        if (m.Offset < S || m.Offset > E)
            continue;
        doomed.push_back(m.ID);
        if (const int32_t p = Markers.PartnerIndex(i); p >= 0)
            doomed.push_back(Markers.Markers(p).ID);
    }
    // Backwards, so each Delete leaves the indices still to be visited unchanged.
    for (int32_t i = Markers.Count() - 1; i >= 0; --i)
        if (std::find(doomed.begin(), doomed.end(), Markers.Markers(i).ID) != doomed.end())
            Markers.Delete(i);
    const int32_t d = E - S;
    // Example: S = 100, E = 150, d = 50, and a marker at 200 moves to 150.
    for (int32_t i = 0; i < Markers.Count(); ++i)
        if (Markers.Markers(i).Offset > E)
            Markers.Markers(i).Offset -= d;
}

void DeleteFades(TMMFadeList& Fades, int32_t S, int32_t E, int32_t DataLength) {
    if (Fades.Count() == 0)
        return;
    const int32_t d = E - S;
    // Near the start or end of the data, the first or last point's level is taken instead of
    // LevelAt.
    const int32_t la = S <= 1 ? Fades.Points(0).Level : Fades.LevelAt(S);
    const int32_t lb = E >= DataLength - 1 ? Fades.Points(Fades.Count() - 1).Level : Fades.LevelAt(E);
    bool before = true, after = true;
    // Equal levels can make boundary points needless. At S == 0 no point goes before the joint,
    // and at E == DataLength none goes after it; otherwise the S - 1 point is dropped and the E +
    // 1 point is kept unless the line test below holds.
    if (la == lb) {
        if (S == 0) {
            before = false;
        } else if (E == DataLength) {
            after = false;
        } else {
            // P: the last point at or before S - 1; Q: the first after E.
            const int32_t pi = Fades.FindIndex(S - 1) - 1;
            const int32_t qi = Fades.FindIndex(E);
            before = false;
            if (pi >= 0 && qi >= 0 && qi < Fades.Count()) {
                // When P or Q falls outside the list, the E + 1 point stays. The test compares the
                // slope from P to the joint, (la - P.Level) over (S - P.Position), with the slope
                // from the joint to Q, (Q.Level - lb) over (Q.Position - E).
                const TMMFadePoint& p = Fades.Points(pi);
                const TMMFadePoint& q = Fades.Points(qi);
                // The curve runs on straight across the joint: no points.
                if (int64_t{la - p.Level} * (int64_t{q.Position} - E) ==
                    int64_t{q.Level - lb} * (int64_t{S} - p.Position))
                    after = false;
            }
        }
    }
    // Both boundary points lie outside S..E, so the loop below keeps them. The E + 1 point ends at
    // S + 1: with S = 100 and E = 150, 151 becomes 101.
    if (before)
        Fades.InsertPoint(fadePoint(S - 1, la), false);
    if (after)
        Fades.InsertPoint(fadePoint(E + 1, lb), false);
    // Backwards, so deletions skip no point.
    for (int32_t i = Fades.Count() - 1; i >= 0; --i) {
        TMMFadePoint& p = Fades.Points(i);
        if (p.Position >= S && p.Position <= E)
            Fades.Delete(i);
        else if (p.Position > E)
            p.Position -= d;
    }
}

void DeleteCuts(TMMCutList& Cuts, int32_t S, int32_t E) {
    const int32_t d = E - S;
    std::vector<TMMCut> kept;
    for (int32_t i = 0; i < Cuts.Count(); ++i) {
        const TMMCut& c = Cuts.Cuts(i);
        // Cuts are half-open [Start, Start + Length); the end is taken in 64 bits so it cannot
        // overflow.
        const int64_t start = c.Start, end = int64_t{c.Start} + c.Length; // end exclusive
        TMMCut cut{};
        if (end <= S) {
            cut = c;
        } else if (start >= E) {
            cut = c;
            cut.Start -= d;
        } else {
            // Overlapping: what lies before S stays, what lies after E joins
            // it at S; a cut wholly inside the deleted range goes with it.
            const int64_t length = std::max<int64_t>(S - start, 0) + std::max<int64_t>(end - E, 0);
            // Example: a cut 90..170 with S = 100, E = 150 keeps 10 samples before S and 20 after
            // E, giving Start 90, Length 30. A cut 110..140 gets length 0 and is dropped.
            if (length <= 0)
                continue;
            cut.Start = int32_t(std::min<int64_t>(start, S));
            cut.Length = int32_t(length);
        }
        // Only Start, Length and the rest are carried; the byte fields of every kept cut are
        // zeroed.
        cut.StartBytes = cut.LengthBytes = 0;
        kept.push_back(cut);
    }
    // The list is cleared only once every kept cut is known.
    TMMUpdateScope update(Cuts);
    Cuts.Clear();
    for (const TMMCut& c : kept)
        Cuts.AddCut(c);
}

void PasteMarkers(TMMMarkerList& Markers, const TMMMarkerList& Clip, int32_t P, int32_t C) {
    TMMUpdateScope update(Markers);
    // Strictly after P, so a marker at exactly P stays before the pasted block.
    for (int32_t i = 0; i < Markers.Count(); ++i)
        if (Markers.Markers(i).Offset > P)
            Markers.Markers(i).Offset += C;
    for (int32_t i = 0; i < Clip.Count(); ++i) {
        const int32_t p = Clip.PartnerIndex(i);
        TMMMarker copy = Clip.Markers(i);
        copy.Offset += P;
        // Unpaired markers, and those PartnerIndex gives as their own partner, get a fresh ID and
        // become plain.
        if (p < 0 || p == i) {
            copy.ID = Markers.NewID();
            copy.NextID = 0;
            copy.Color = PlainMarkerColor;
            Markers.AddMarker(copy);
        } else if (i < p) {
            // A pair gets two IDs of its own, drawn before either is added.
            TMMMarker partner = Clip.Markers(p);
            partner.Offset += P;
            copy.ID = Markers.NewID();
            // The first ID is not in Markers yet, so plain NewID could return it again.
            partner.ID = NewIDExcept(Markers, copy.ID);
            copy.NextID = partner.ID;
            partner.NextID = copy.ID;
            Markers.AddMarker(copy);
            Markers.AddMarker(partner);
        }
    }
}

void PasteFades(TMMFadeList& Fades, const TMMFadeList& Clip, int32_t P, int32_t C) {
    // Read before the shift, so b is the level at P in the curve as it was.
    const int32_t b = Fades.LevelAt(P);
    for (int32_t i = 0; i < Fades.Count(); ++i)
        if (Fades.Points(i).Position > P)
            Fades.Points(i).Position += C;
    // Clip positions run 0..C, so these are the clip's levels at its two ends.
    const int32_t clipStart = Clip.LevelAt(0);
    const int32_t clipEnd = Clip.LevelAt(C);
    // The boundary points go in before the clip's own points, so the curve
    // before P keeps its level there and the clip's end points give way.
    const bool i1 = addFadePoint(Fades, fadePoint(P, b));
    const bool i2 = addFadePoint(Fades, fadePoint(P + 1, clipStart));
    const bool i3 = addFadePoint(Fades, fadePoint(P + C, clipEnd));
    const bool i4 = addFadePoint(Fades, fadePoint(P + C + 1, b));
    // Clip points land at position + P. Those on a boundary position (0 at P, C at P + C) or on an
    // existing point are skipped by addFadePoint.
    for (int32_t i = 0; i < Clip.Count(); ++i)
        addFadePoint(Fades, fadePoint(Clip.Points(i).Position + P, Clip.Points(i).Level));

    // Boundary points that add nothing go, in the order i4, i3, i2, i1.
    if (clipEnd == b) {
        // The line test runs before P + C is removed, because neighbour(P + C, -1) finds the point
        // before P + C only while that point is present.
        if (i4 && i3 &&
            onLine(Fades, neighbour(Fades, P + C, -1), P + C + 1, neighbour(Fades, P + C + 1, 1)))
            removeAt(Fades, P + C + 1);
        // With clipEnd equal to b, the P + C point goes whenever it was inserted here.
        if (i3)
            removeAt(Fades, P + C);
    }
    if (clipStart == b) {
        // Decided before P + 1 is removed, since neighbour(P + 1, 1) needs that point in the list.
        const bool dropFirst =
            i1 && i2 && onLine(Fades, neighbour(Fades, P, -1), P, neighbour(Fades, P + 1, 1));
        if (i2)
            removeAt(Fades, P + 1);
        if (dropFirst)
            removeAt(Fades, P);
    }
}

void PasteCuts(TMMCutList& Cuts, int32_t P, int32_t C) {
    std::vector<TMMCut> result;
    for (int32_t i = 0; i < Cuts.Count(); ++i) {
        TMMCut c = Cuts.Cuts(i);
        c.StartBytes = c.LengthBytes = 0;
        // A cut starting exactly at P moves whole with the rest of the wave.
        if (c.Start >= P) {
            c.Start += C;
            result.push_back(c);
        } else if (int64_t{c.Start} + c.Length > P) {
            TMMCut head = c, tail = c;
            head.Length = P - c.Start;
            tail.Start = P + C;
            tail.Length = c.Length - (P - c.Start);
            result.push_back(head);
            result.push_back(tail);
        } else {
            result.push_back(c);
        }
    }
    TMMUpdateScope update(Cuts);
    Cuts.Clear();
    for (const TMMCut& c : result)
        Cuts.AddCut(c);
}

} // namespace cutter
