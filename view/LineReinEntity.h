// A drawn line bar: one reinforcing bar as the plan and section drawings
// show it, the bar polyline with its end hooks, and optionally a label made
// of two leader lines, the bar-mark bubble and one or two texts.
//
// The bar is a filed class whose archive record is the kernel's base record
// only: the view filer files the entities themselves.  It is not a view-board
// entity; the view registers its member entities.
//
// Hook types: 0 none, 1 semicircular 180-degree hook, 2 tail turned by a
// right angle, 3 tail turned by 45 degrees.  Hook side 0 turns a tail to the
// left of the bar's direction (a bar along +x: tails to +y), side 1 to the
// right.  A default bar (the factory's, and the empty bar of a zone that
// could not be drawn) has construction mode -1, hook type 0, sides 0 and no
// line, so it never matches a construction mode of the slab plans.
#pragma once

#include "platform/Kernel.h"
#include "platform/ViewBoard.h"

#include <boost/shared_ptr.hpp>

#include <limits>
#include <string>
#include <vector>

class LineReinEntity : public VekObject {
 public:
  LineReinEntity() = default;
  // A semicircular hook is drawn at the standard's size, or smaller where
  // the room it may take across the bar at that end (startRoom, endRoom:
  // drawing units to the far face of the concrete; infinite for no limit)
  // is less.
  LineReinEntity(int hookType, int constructMode, int startSide, int endSide, const _2dPolyline& bar,
                 double startRoom = std::numeric_limits<double>::infinity(),
                 double endRoom = std::numeric_limits<double>::infinity());
  ~LineReinEntity() override = default;
  DECLARE_VEK_SERIAL(LineReinEntity)

  int GetConstructMode() const { return m_constructMode; }
  int GetHookType() const { return m_hookType; }
  int GetStartHookSide() const { return m_startHookSide; }
  int GetEndHookSide() const { return m_endHookSide; }
  // Vertices one hook adds: 2 for type 1, 1 for types 2 and 3, else 0.
  int GetHookPointCount() const;

  void GetReinLine(boost::shared_ptr<_2dPolyline>& line) const { line = m_spReinLine; }
  boost::shared_ptr<_2dPolyline> GetReinLine() const { return m_spReinLine; }
  void GetFirstLeader(boost::shared_ptr<_2dLine>& out) const { out = m_spFirstLeader; }
  void GetSecondLeader(boost::shared_ptr<_2dLine>& out) const { out = m_spSecondLeader; }
  void GetMark(boost::shared_ptr<Ordinal>& out) const { out = m_spMark; }
  void GetLabelText(boost::shared_ptr<_Text>& out) const { out = m_spLabelText; }
  void GetSecondLabelText(boost::shared_ptr<_Text>& out) const { out = m_spSecondLabelText; }
  // The leaders from the label of this bar to the other pieces of its zone
  // (a fan label: one bubble and text, a leader to each piece).
  const std::vector<boost::shared_ptr<_2dLine>>& GetPieceLeaders() const { return m_pieceLeaders; }
  // A leader from `from` (a point on another piece of the zone) to the
  // elbow of this bar's label; nothing when the bar has no leader label.
  void AddPieceLeader(const _2dPoint& from);
  // The non-null members: bar, first leader, second leader, mark, text,
  // second text, the leaders to the zone's other pieces.
  void GetEntities(EntityList& out) const;

  // Segment i after the start hook.
  _2dLine GetBodySegment(int i) const;
  // First and last segment of the bar (the closing one of a closed bar).
  void GetEndSegments(_2dLine& first, _2dLine& last) const;
  // The segment's direction of the given length, turned by the angle.
  static _2dVector GetHookVector(const _2dLine& segment, double angle, double length);
  void AddSemicircularHooks(int startSide, int endSide, double startRoom = std::numeric_limits<double>::infinity(),
                            double endRoom = std::numeric_limits<double>::infinity());
  void AddBentHooks(int startSide, int endSide, double angle);
  // A copy of the bar without its hooks (std::logic_error when the bar is
  // missing or too short for its hook type).
  _2dPolyline GetReinLineWithoutHook() const;
  // Take the hook's vertices off once.
  void RemoveStartHook();
  void RemoveEndHook();
  bool IsStartHookRemoved() const { return m_startHookRemoved; }
  bool IsEndHookRemoved() const { return m_endHookRemoved; }
  // Keeps the part of the bar on one side of the cut: flag false drops what
  // lies right of the cut's start → end, flag true what does not lie left
  // of it.  Hook arcs become chords.  The label stays with the bar: where
  // it stood beyond the cut it slides along its bar's line to the middle of
  // the part kept there; where it still runs over the cut it slides on in
  // along the part, or turns about its elbow, or both, its leader starting
  // on the part kept.  A label whose leader starts on no part kept (a bar
  // running along the cut) is dropped.  Never throws.
  void TrimByLine(const boost::shared_ptr<_2dLine>& cut, bool flag);
  // Moves every label member, not the bar.
  void MoveLabels(const _2dVector& offset);
  // The label line turned about its elbow to run the other way, its bubble
  // and texts with it; the leader from the bar stays.
  void TurnLabelLine();
  // Start of the first leader; end − start of the second (std::logic_error
  // with an empty text when missing or of no length).
  _2dPoint GetLeaderStart() const;
  _2dVector GetLeaderDirection() const;

  // A two-segment leader from a point on the bar, then the mark at its end
  // and the text along the second segment on the side away from the bar.
  void AddLeaderLabel(int number, const std::string& text, AcadViewBoard* board, const _2dPoint& start,
                      const _2dVector& dir1, double length1, const _2dVector& dir2, bool withMark, bool withText,
                      double lengthFactor);
  // Mark and text beside body segment i (a quarter of the segment from its
  // middle, towards the upper left), without leader.
  void AddSegmentLabel(int number, const std::string& text, int segment, AcadViewBoard* board, bool withMark,
                       bool withText);
  // A leader with one text on each side of its second segment.
  void DrawLeaderLabel(const std::string& text1, const std::string& text2, const _2dLine& leader,
                       AcadViewBoard* board);
  // A leader whose second segment turns from the first's end along `shelf`
  // (a unit vector), as long as the longer text; both texts read left to
  // right (bottom to top), the first above the second segment, the second
  // below it.
  void DrawLeaderLabel(const std::string& text1, const std::string& text2, const _2dLine& leader,
                       const _2dVector& shelf, AcadViewBoard* board);
  // The length of that second segment: the wider of the two texts as it
  // reads in a CAD program with the bar-grade font or in a viewer without
  // it, so that the texts, centred on it, start at the bend in either.
  static double LevelLineLength(const AcadViewBoard& board, const std::string& text1, const std::string& text2,
                                double height, double widthFactor);

 private:
  int m_constructMode = -1;
  int m_hookType = 0;
  int m_startHookSide = 0;
  int m_endHookSide = 0;
  boost::shared_ptr<_2dPolyline> m_spReinLine;
  boost::shared_ptr<_2dLine> m_spFirstLeader;
  boost::shared_ptr<_2dLine> m_spSecondLeader;
  boost::shared_ptr<Ordinal> m_spMark;
  boost::shared_ptr<_Text> m_spLabelText;
  boost::shared_ptr<_Text> m_spSecondLabelText;
  std::vector<boost::shared_ptr<_2dLine>> m_pieceLeaders;
  bool m_startHookRemoved = false;
  bool m_endHookRemoved = false;
};

using LineReinPtr = boost::shared_ptr<LineReinEntity>;

// A zone drawn in several pieces (cut by an opening, on both sides of a
// joint) is labelled once: the one piece with a leader label leads it to
// each other piece without a label of its own, from a point on that piece
// near the label, a little in from the piece's end.  Pieces with labels of
// their own, or none with a label at all, are left as they are.
void LeadLabelToPieces(const std::vector<LineReinPtr>& pieces);
