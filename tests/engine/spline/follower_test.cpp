/*
 * Runs followers, junction nodes and positioners inside a real Scene and checks both the place
 * they report on a path and the transform of the object that carries them. One fixture joins two
 * paths at a junction and puts a follower at the start of the first. Its tests call Move directly
 * or switch following on and step frames, while callbacks record passed nodes or switch the
 * follower to the other path. The second fixture holds an object at a set place on a winding track
 * and changes the path under it.
 */
#include <gtest/gtest.h>

#include <span>
#include <vector>

#include "engine/log/log.h"

#include "engine/scene/scene.h"
#include "engine/spline/spline.h"
#include "spline_fixture.h"

using namespace engine;
using spline_test::ExpectNear;
using spline_test::MakePath;

namespace {

// Two track pieces laid end to end and joined at a junction, as levels join segments:
// A runs 10 units along z, B continues from A's end and turns to the right.
class TwoPathsTest : public ::testing::Test {
 protected:
  // Has to stay the first member: the initialisers below call into the scene, and members are
  // initialised in declaration order.
  Scene scene;
  SplinePath& a = MakePath(scene, "A", {{0, 0, 0}, {0, 0, 5}, {0, 0, 10}});
  // B starts at (0, 0, 10), exactly A's last point, so switching paths at the junction makes no
  // jump in position.
  SplinePath& b = MakePath(scene, "B", {{0, 0, 10}, {0, 0, 14}, {4, 0, 18}, {9, 0, 19}});
  JunctionNode& node = scene.CreateObject("connection").AddComponent<JunctionNode>();
  Object& runner = scene.CreateObject("runner");
  SplineFollower& follower = runner.AddComponent<SplineFollower>();

  // A is connected before B, and the node test relies on that order when it reads connections[0]
  // as A and connections[1] as B.
  void SetUp() override {
    node.AddConnection(a, 2);
    node.AddConnection(b, 0);
    follower.SetPath(&a);
    follower.SetPercent(0.0);
  }

  // The hand-over a runner does on passing a junction: continue on the other path, carrying
  // over whatever distance was already run past the node.
  void HandOver(std::span<const PassedNode> passed) {
    // Looks at the first passed node alone, so the span must not be empty.
    JunctionNode* n = passed.front().node.Get();
    JunctionConnection from, to;
    // Splits the connections into the path being left and the other one. With more than two
    // connections the last other path would win.
    for (const JunctionConnection& c : n->Connections()) {
      if (c.path.SameAs(follower.Path())) from = c;
      else to = c;
    }
    // Point 0 is refused as a place to leave from. Once on B, whose junction point is 0, a further
    // report therefore cannot send the follower back to A.
    if (!from.path || !to.path || from.pointIndex == 0) return;
    SplinePath* fromPath = from.path.Get();
    // Measures from the node to where the follower is now. On A the node is the last point, at
    // percent 1, so a follower stopped at the end gives 0.
    const float past = fromPath->CalculateLength(fromPath->GetPointPercent(static_cast<size_t>(from.pointIndex)),
                                                 follower.Percent());
    SplinePath* toPath = to.path.Get();
    follower.SetPath(toPath);
    // Percents of two paths are not comparable, so the surplus is carried over as a length and
    // turned into a percent of the new path by Travel.
    follower.SetPercent(toPath->Travel(toPath->GetPointPercent(static_cast<size_t>(to.pointIndex)), past).percent);
  }
};

TEST_F(TwoPathsTest, StopsAtTheEndAndReportsItOnce) {
  int ends = 0;
  follower.onEndReached = [&] { ++ends; };
  follower.following = true;
  follower.followSpeed = 4.0f;
  follower.SetMotionOffset({1.0f, 0.5f});
  scene.RunFrames(60, 0.05f);  // 12 units asked for on a 10-unit path
  EXPECT_TRUE(follower.ReachedEnd());
  EXPECT_EQ(follower.Percent(), 1.0);
  EXPECT_EQ(ends, 1);
  // A runs along z with up along y, so right is x: the offset (1, 0.5) shows up as x = 1 and y =
  // 0.5 at the end point.
  ExpectNear(runner.Position(), glm::vec3(1.0f, 0.5f, 10.0f), 1e-4f, "end plus offset");

  // Sent back and run to the end again: a second report.
  follower.SetDistance(9.0f);
  // One unit is left from distance 9, while 20 frames of 0.05 s at 4 units per second ask for 4,
  // so the end is reached again.
  scene.RunFrames(20, 0.05f);
  EXPECT_EQ(ends, 2);
}

TEST_F(TwoPathsTest, NodePassedListsTheJunctionAndItsConnections) {
  std::vector<std::vector<PassedNode>> reports;
  follower.onNode = [&](std::span<const PassedNode> passed) { reports.emplace_back(passed.begin(), passed.end()); };
  // Stops at 4, short of the middle point at 5. The next move of 6 crosses that point and lands
  // exactly on point 2 at distance 10.
  follower.Move(4.0f);
  EXPECT_TRUE(reports.empty()) << "the start point and the middle point carry no node";
  follower.Move(6.0f);
  ASSERT_EQ(reports.size(), 1u);
  ASSERT_EQ(reports[0].size(), 1u);
  EXPECT_TRUE(reports[0][0].node.SameAs(&node));
  EXPECT_EQ(reports[0][0].pointIndex, 2);
  const auto& connections = reports[0][0].node.Get()->Connections();
  ASSERT_EQ(connections.size(), 2u);
  EXPECT_TRUE(connections[0].path.SameAs(&a));
  EXPECT_EQ(connections[0].pointIndex, 2);
  EXPECT_TRUE(connections[1].path.SameAs(&b));
  EXPECT_EQ(connections[1].pointIndex, 0);
  // Standing on the node does not pass it again.
  follower.Move(1.0f);
  // The follower is already at A's end, so this move has no distance left to cover and must not
  // repeat the report.
  EXPECT_EQ(reports.size(), 1u);
  // Leaving the node it stands on, on the next path, does not report it either.
  follower.SetPath(&b);
  follower.SetPercent(0.0);
  follower.Move(1.0f);
  EXPECT_EQ(reports.size(), 1u);
  // The links are checked from the path's side too: each path finds the node by its own point
  // index, 2 on A and 0 on B.
  EXPECT_EQ(a.NodeAt(2), &node);
  EXPECT_EQ(b.NodeAt(0), &node);
  EXPECT_EQ(a.NodeAt(0), nullptr);
}

TEST_F(TwoPathsTest, FollowerCrossesTheJunctionOntoTheNextPath) {
  follower.onNode = [&](std::span<const PassedNode> passed) { HandOver(passed); };
  int ends = 0;
  follower.onEndReached = [&] { ++ends; };
  follower.following = true;
  follower.followSpeed = 5.0f;
  follower.SetMotionOffset({-0.5f, 0.0f});
  // Each frame covers 5 * 0.1 = 0.5 units, so A's 10 units take about 20 frames. The limit of 30
  // ends the loop if the hand-over never happens.
  for (int i = 0; i < 30 && follower.Path() != &b; ++i) scene.Frame(0.1f);
  ASSERT_TRUE(follower.Path() == &b);
  EXPECT_EQ(ends, 0) << "handed over, so A's end is not reported";
  // Kept as the base for the next check, since the follower may land slightly past B's start. It
  // must be less than one frame's step of 0.5.
  const float onB = follower.DistanceFromStart();
  EXPECT_LT(onB, 0.5f);
  scene.RunFrames(10, 0.1f);
  EXPECT_TRUE(follower.Path() == &b);
  // Ten more frames at 0.5 units each add 5 units, measured along B's curve.
  EXPECT_NEAR(follower.DistanceFromStart(), onB + 5.0f, 1e-3f);
  const SplineSample s = b.Evaluate(follower.Percent());
  // An offset of -0.5 on the first axis means half a unit against the sample's right, which now
  // turns with B.
  ExpectNear(runner.Position(), s.position - s.right * 0.5f, 1e-4f, "offset kept on the new path");
  ExpectNear(runner.Forward(), s.forward, 1e-4f, "looks along the new path");
  // Asks for 50 more units, far more than B has, so B's end is reported once and the percent stays
  // at 1.
  scene.RunFrames(100, 0.1f);
  EXPECT_EQ(ends, 1);
  EXPECT_EQ(follower.Percent(), 1.0);
}

TEST_F(TwoPathsTest, TravellingBackwardPassesNodesTooAndLoopingWraps) {
  std::vector<int> points;
  follower.onNode = [&](std::span<const PassedNode> passed) {
    for (const PassedNode& p : passed) points.push_back(p.pointIndex);
  };
  JunctionNode& middle = scene.CreateObject("middle").AddComponent<JunctionNode>();
  // Point 1 of A lies at distance 5, between the junction at 10 and a start that carries no node.
  middle.AddConnection(a, 1);

  follower.SetPercent(1.0);
  follower.direction = TravelDirection::Backward;
  // Runs from 10 back to 3 and crosses the middle node at 5. The junction at 10, where it started,
  // is not reported.
  follower.Move(7.0f);
  EXPECT_EQ(points, (std::vector<int>{1}));
  ExpectNear(runner.Forward(), glm::vec3(0, 0, -1), 1e-5f, "faces the way it runs");

  points.clear();
  follower.direction = TravelDirection::Forward;
  follower.wrap = FollowWrap::Loop;
  follower.SetDistance(8.0f);
  // 8 + 4 passes the end at 10 and wraps to 2. The returned distance counts the whole run,
  // including the part after the wrap.
  EXPECT_NEAR(follower.Move(4.0f), 4.0f, 1e-4f);
  EXPECT_NEAR(follower.DistanceFromStart(), 2.0f, 1e-4f);
  EXPECT_EQ(points, (std::vector<int>{2})) << "the end node is passed once on the way round";

  follower.wrap = FollowWrap::PingPong;
  follower.SetDistance(8.0f);
  // Two units reach the end and the other three run back, giving 10 - 3 = 7 with the direction
  // turned round.
  follower.Move(5.0f);
  EXPECT_NEAR(follower.DistanceFromStart(), 7.0f, 1e-4f);
  EXPECT_EQ(follower.direction, TravelDirection::Backward);

  // A negative step runs against the direction and keeps it.
  follower.Move(-1.0f);
  // With the direction Backward, a step of -1 goes towards the end: 7 + 1 = 8.
  EXPECT_NEAR(follower.DistanceFromStart(), 8.0f, 1e-4f);
  EXPECT_EQ(follower.direction, TravelDirection::Backward);
}

TEST_F(TwoPathsTest, FollowingOffPausedTimeOrDisabledDoesNotMove) {
  follower.followSpeed = 5.0f;
  scene.RunFrames(10, 0.1f);
  // A speed alone does nothing: following is still off here.
  EXPECT_EQ(follower.Percent(), 0.0);
  follower.following = true;
  // Scaled time stands still while frames keep running, so this covers a pause with following
  // switched on.
  scene.GetClock().timeScale = 0.0f;
  scene.RunFrames(10, 0.1f);
  EXPECT_EQ(follower.Percent(), 0.0);
  scene.GetClock().timeScale = 1.0f;
  scene.RunFrames(10, 0.1f);
  EXPECT_NEAR(follower.DistanceFromStart(), 5.0f, 1e-3f);

  // Disabled, it neither runs nor moves its object, but still knows where it is.
  follower.SetEnabled(false);
  runner.SetPosition({7, 7, 7});
  follower.SetMotionOffset({1.0f, 0.0f});
  // The new percent and offset are stored while disabled. Sample reports z = 0.8 * 10 = 8, yet the
  // runner stays at (7, 7, 7) until the follower is enabled.
  follower.SetPercent(0.8);
  scene.RunFrames(10, 0.1f);
  EXPECT_EQ(runner.Position(), glm::vec3(7, 7, 7));
  EXPECT_NEAR(follower.Sample().position.z, 8.0f, 1e-4f);
  follower.SetEnabled(true);
  ExpectNear(runner.Position(), glm::vec3(1, 0, 8), 1e-4f, "placed again when enabled");
}

TEST_F(TwoPathsTest, RemovedNodesAndDestroyedPathsLeaveNoDanglingLinks) {
  node.RemoveConnection(b, 0);
  EXPECT_EQ(b.NodeAt(0), nullptr);
  EXPECT_EQ(node.Connections().size(), 1u);
  // With no second path left the lookup returns a connection whose path is empty, which tests as
  // false.
  EXPECT_FALSE(node.FirstOtherThan(&a).path);

  node.AddConnection(b, 0);
  scene.Destroy(&b.GetObject());
  // Carries out the queued destruction before the checks, which expect the node to have dropped
  // its link to B.
  scene.FlushDestroyed();
  EXPECT_EQ(node.Connections().size(), 1u);
  EXPECT_FALSE(node.FirstOtherThan(&a).path);

  scene.Destroy(&node.GetObject());
  scene.FlushDestroyed();
  EXPECT_EQ(a.NodeAt(2), nullptr);
  EXPECT_TRUE(a.Nodes().empty());
  int reports = 0;
  follower.onNode = [&](std::span<const PassedNode>) { ++reports; };
  // Runs over the whole of A, including point 2 where the destroyed node sat.
  follower.Move(20.0f);
  EXPECT_EQ(reports, 0);

  // A path that loses the point a node sat on runs past without reports or errors.
  JunctionNode& late = scene.CreateObject("late").AddComponent<JunctionNode>();
  late.AddConnection(a, 2);
  // A now has points 0 and 1 only, while the node was attached at index 2.
  a.SetPoints(spline_test::ToPoints({{0, 0, 0}, {0, 0, 10}}));
  int errors = 0;
  engine::Connection id = log::AddListener([&](LogLevel level, std::string_view) { errors += level == LogLevel::Error; });
  follower.SetPercent(0.0);
  follower.Move(20.0f);
  // The listener refers to a local counter, so it is disconnected before that counter goes out of
  // scope.
  id.Disconnect();
  EXPECT_EQ(reports, 0);
  EXPECT_EQ(errors, 0);
}

TEST(JunctionNodeTest, RefusesPointsThePathDoesNotHave) {
  Scene scene;
  SplinePath& path = MakePath(scene, "p", {{0, 0, 0}, {0, 0, 1}});
  JunctionNode& node = scene.CreateObject("n").AddComponent<JunctionNode>();
  log::SetPrinting(false);
  node.AddConnection(path, 2);
  node.AddConnection(path, -1);
  // Two points mean that 0 and 1 are the valid indices, so 2 and -1 are refused. Adding 1 twice
  // still leaves one connection.
  node.AddConnection(path, 1);
  node.AddConnection(path, 1);
  // Printing is restored before the assertion, because a failing ASSERT returns at once and would
  // leave it off for later tests.
  log::SetPrinting(true);
  ASSERT_EQ(node.Connections().size(), 1u);
  EXPECT_EQ(path.Nodes().size(), 1u);
}

class PositionerTest : public ::testing::Test {
 protected:
  Scene scene;
  SplinePath& path = MakePath(scene, "track", spline_test::WindingTrack());
  Object& board = scene.CreateObject("board");
  SplinePositioner& positioner = board.AddComponent<SplinePositioner>();
};

TEST_F(PositionerTest, HoldsItsObjectAtADistanceWithAnOffset) {
  positioner.SetPath(&path);
  positioner.SetDistance(35.0f);
  positioner.SetMotionOffset({0.0f, 5.0f});
  const SplineSample s = path.Evaluate(path.PercentAtDistance(35.0f));
  ExpectNear(board.Position(), s.position + s.up * 5.0f, 1e-4f, "lifted above the path");
  ExpectNear(board.Forward(), s.forward, 1e-5f);

  // The path is moved and stretched: the board keeps its distance along it.
  std::vector<SplinePoint> pts(path.Points().begin(), path.Points().end());
  // Doubling the positions doubles the length, so distance 35 now belongs to another percent.
  // Holding the old percent would put the board near 70.
  for (SplinePoint& p : pts) p.position *= 2.0f;
  path.SetPoints(pts);
  path.GetObject().SetPosition({0, 3, 0});
  // The board is expected to follow the changed path after a frame has run, not at the moment of
  // the change.
  scene.Frame(0.02f);
  EXPECT_NEAR(positioner.DistanceFromStart(), 35.0f, 1e-3f);
  const SplineSample moved = path.Evaluate(path.PercentAtDistance(35.0f));
  ExpectNear(board.Position(), moved.position + moved.up * 5.0f, 1e-4f, "re-placed after the change");
}

TEST_F(PositionerTest, PlacesOnEnableAndByPercent) {
  board.SetActive(false);
  positioner.SetPath(&path);
  positioner.SetPercent(0.5);
  // Moved while the board is inactive, so activation has to place it from the path's current
  // transform and not from the one at SetPercent.
  path.GetObject().SetPosition({10, 0, 0});
  board.SetActive(true);
  ExpectNear(board.Position(), path.EvaluatePosition(0.5), 1e-4f, "placed when shown");
  positioner.applyRotation = false;
  board.SetRotation(glm::quat(1, 0, 0, 0));
  // Still moves the board along the path, but with applyRotation off its rotation must stay
  // exactly as set.
  positioner.SetPercent(0.9);
  EXPECT_EQ(board.Rotation(), glm::quat(1, 0, 0, 0));
}

}  // namespace
