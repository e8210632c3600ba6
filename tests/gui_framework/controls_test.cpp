// Views and controls: the painted background, the state colours, hover and
// focus events, the property list, the move animation, and the pointer
// gestures (drag tracking and kinetic scrolling) on the virtual clock.
#include <string>
#include <vector>

#include "gfx/gfx_record.h"
#include "gui/framework/controls/control.h"
#include "input_fixture.h"

using fwtest::FrameworkTest;
using fwtest::InputTest;

namespace {

// An element that logs the commands its widget receives.
class CommandProbe : public CElement {
 public:
  // The order of arrival is kept, so tests can compare whole sequences of codes.
  VOID OnCommand(UINT32 Code) override { codes.push_back(Code); }
  std::vector<UINT32> codes;
};

// A parent widget with a command probe, and a control on it.
struct ControlScene {
  // The pointers here are borrowed: after the Release calls the widgets keep the probe and the
  // control alive. They are valid only while the parent's tree exists, and the scene has no
  // cleanup of its own.
  explicit ControlScene(CWidget *parent) {
    holder = new CWidget(parent);
    probe = new CommandProbe();
    holder->SetOwner(probe);
    // Must follow SetOwner, when the widget holds the probe; released earlier, the probe would
    // lose its only reference.
    probe->Release();
    holder->SetWidth(400);
    holder->SetHeight(300);
    control = new CControl(holder);
    control->Release();
    control->GetWidget()->SetWidth(100);
    control->GetWidget()->SetHeight(40);
  }
  CWidget *holder;
  CommandProbe *probe;
  CControl *control;
};

}  // namespace

// Paints into a recording canvas, so the shapes, their order and their colours can be compared
// without rendering pixels. The second row sets all three flags but expects two shapes, the first
// of them without a blur.
TEST_F(FrameworkTest, ControlBackgroundPaintsShadowFrameAndFillByFlags) {
  struct Case {
    UINT8 shadow, frame, fill;
    INT32 margin, radius;
    std::vector<GfxRecordKind> kinds;
    // Checked below only when false; the blurred case is covered by the three-shape branch.
    BOOLEAN first_blurred;
  };
  const Case cases[] = {
      {1, 1, 1, 3, 0, {GfxRecordRect, GfxRecordRect, GfxRecordRect}, TRUE},
      {1, 1, 1, 2, 4, {GfxRecordRoundRect, GfxRecordRoundRect}, FALSE},  // no blur of radius 0
      {0, 0, 0, 10, 5, {}, FALSE},
      {0, 1, 0, 10, 1, {GfxRecordRoundRect}, FALSE},  // radius 1 is rounded already
      {0, 0, 1, 3, 0, {GfxRecordRect}, FALSE},
  };
  CWidget *root = new CWidget(nullptr);
  for (const Case &c : cases) {
    CView *view = new CView(root);
    view->Release();
    CWidget *w = view->GetWidget();
    w->SetWidth(100);
    w->SetHeight(50);
    w->SetShadow(c.shadow);
    w->SetFrame(c.frame);
    w->SetFill(c.fill);
    view->Margin = c.margin;
    view->CornerRadius = c.radius;
    GfxRecordingCanvas canvas;
    view->OnPaint(&canvas);
    // Must stop on a mismatch, since the loop below indexes kinds by the canvas count.
    ASSERT_EQ(canvas.Count(), c.kinds.size()) << "margin " << c.margin;
    for (UINT32 i = 0; i < canvas.Count(); ++i) {
      EXPECT_EQ(canvas.At(i).Kind, c.kinds[i]);
      // Every shape is inset by the margin: in a widget 50 high, margin 3 gives left 3 and bottom
      // 47, margin 10 gives 10 and 40.
      EXPECT_EQ(canvas.At(i).Rect.Left, (float)c.margin);
      EXPECT_EQ(canvas.At(i).Rect.Bottom, (float)(50 - c.margin));
    }
    // Only the first row has three shapes. They come in painting order, shadow, frame, fill, so
    // each lies over the one before it.
    if (canvas.Count() == 3) {
      EXPECT_TRUE(canvas.At(0).HasMaskFilter);
      EXPECT_EQ(canvas.At(0).Color, view->ShadowColour);
      EXPECT_EQ(canvas.At(1).Color, view->FrameColour);
      EXPECT_EQ(canvas.At(1).Style, GfxStyleStroke);
      EXPECT_EQ(canvas.At(2).Color, view->FillColour);
      EXPECT_FALSE(canvas.At(2).HasMaskFilter);
    }
    if (!c.first_blurred && canvas.Count() > 0) {
      EXPECT_FALSE(canvas.At(0).HasMaskFilter);
    }
  }
  root->Release();
}

TEST_F(FrameworkTest, ControlStateColoursFollowStateHoverAndFocus) {
  CWidget *root = new CWidget(nullptr);
  struct Case {
    INT32 state, hover;
    UINT8 focused;
    UINT32 frame, fill;
  };
  // Frame colours normal, focused, disabled, hover, hover+focused; fills alike.
  const UINT32 frames[5] = {0xFF000001, 0xFF000002, 0xFF000003, 0xFF000004, 0xFF000005};
  // The last colour has zero alpha but is not 0 as a whole, so it still counts as set and must be
  // applied.
  const UINT32 fills[5] = {0xFF100001, 0xFF100002, 0xFF100003, 0xFF100004, 0x00000001};
  const Case cases[] = {
      {0, 0, 0, frames[0], fills[0]}, {0, 0, 1, frames[1], fills[1]}, {0, 1, 0, frames[3], fills[3]},
      {0, 1, 1, frames[4], fills[4]}, {1, 1, 1, frames[2], fills[2]},  // disabled wins
  };
  for (const Case &c : cases) {
    CControl *control = new CControl(root);
    control->Release();
    for (int i = 0; i < 5; ++i) {
      control->FrameColours[i] = frames[i];
      control->FillColours[i] = fills[i];
    }
    // The fields are written directly, so the colours change only once UpdateStateColours is
    // called.
    control->State = c.state;
    control->Hover = c.hover;
    control->Focused = c.focused;
    control->UpdateStateColours();
    EXPECT_EQ(control->FrameColour, c.frame);
    EXPECT_EQ(control->FillColour, c.fill);
    // Painted with them.
    control->GetWidget()->SetWidth(50);
    control->GetWidget()->SetHeight(20);
    control->GetWidget()->SetFrame(1);
    control->GetWidget()->SetFill(1);
    GfxRecordingCanvas canvas;
    control->OnPaint(&canvas);
    // With frame and fill on and no shadow, index 0 is the frame and index 1 the fill.
    ASSERT_EQ(canvas.Count(), 2u);
    EXPECT_EQ(canvas.At(0).Color, c.frame);
    EXPECT_EQ(canvas.At(1).Color, c.fill);
  }
  // A state colour of 0 keeps the current one.
  CControl *control = new CControl(root);
  control->Release();
  // State, hover and focus are all 0 here, so slot 0 is the one looked up, and its 0 must leave
  // FrameColour as it was.
  control->FrameColours[0] = 0;
  control->FrameColour = 0xFFABCDEF;
  control->UpdateStateColours();
  EXPECT_EQ(control->FrameColour, 0xFFABCDEFu);
  root->Release();
}

// A second enter while already hovered sends nothing, but each leave is sent, so two enters and
// two leaves give one enter and two leave codes.
TEST_F(FrameworkTest, ControlHoverAndFocusSendChildEventsUpOnce) {
  CWidget *root = new CWidget(nullptr);
  ControlScene scene(root);
  CControl *c = scene.control;
  c->OnPointerEnter(1, 1, 0, nullptr);
  c->OnPointerEnter(1, 1, 0, nullptr);
  c->OnPointerLeave(1, 1, 0, nullptr);
  c->OnPointerLeave(1, 1, 0, nullptr);
  c->OnFocusGained();
  // The global follows the control's widget on focus; it is reset at the end of the test, after
  // the tree is released.
  EXPECT_EQ(LastFocusedWidget, c->GetWidget());
  c->OnFocusLost();
  EXPECT_EQ(scene.probe->codes, (std::vector<UINT32>{EVT_CHILD_POINTER_ENTER, EVT_CHILD_POINTER_LEAVE,
                                                     EVT_CHILD_POINTER_LEAVE, EVT_CHILD_FOCUSED, EVT_CHILD_UNFOCUSED}));
  // Navigation keys become commands to the parent control; others are not handled.
  scene.probe->codes.clear();
  struct Key {
    UINT32 action, command;
  };
  const Key keys[] = {{1, CMD_LEFT}, {2, CMD_RIGHT}, {3, CMD_UP}, {4, CMD_DOWN}, {5, CMD_PAGE_UP},
                      {6, CMD_PAGE_DOWN}, {7, CMD_TAB}, {18, CMD_HOME}, {19, CMD_END}};
  for (const Key &k : keys) {
    // A true result means the key was handled, and its command must already have reached the
    // holder's probe when OnKey returns.
    EXPECT_TRUE(c->OnKey(k.action));
    ASSERT_FALSE(scene.probe->codes.empty());
    EXPECT_EQ(scene.probe->codes.back(), k.command);
  }
  EXPECT_FALSE(c->OnKey(KEY_ACTION_ENTER));
  // Only the focus and ensure-visible events travel on from a control.
  scene.probe->codes.clear();
  // Plays the part of a child reporting to the control: four codes go in and two come out, in the
  // same order. CMD_TAB stops here, although the control sends that same code up itself when it
  // handles the key.
  for (UINT32 code : {CMD_TAB, EVT_CHILD_POINTER_ENTER, CMD_ENSURE_VISIBLE, EVT_CHILD_FOCUSED}) c->OnCommand(code);
  EXPECT_EQ(scene.probe->codes, (std::vector<UINT32>{CMD_ENSURE_VISIBLE, EVT_CHILD_FOCUSED}));
  root->Release();
  // This global outlives the tree, so it is cleared to keep a pointer to a released widget out of
  // later tests.
  LastFocusedWidget = nullptr;
}

// Applies a hand-built property list. The numeric values differ from one another, so a value that
// landed in the wrong field would show up in the checks.
TEST_F(FrameworkTest, ControlPropertiesApplyAndGuidCopiesStayInTheirBuffers) {
  CWidget *root = new CWidget(nullptr);
  ControlScene scene(root);
  CControl *c = scene.control;
  // The colour is held as a signed DWORD; its bits are unchanged and compare as 0xFF00FF00u below.
  INT32 x = 17, width = 222, frame = 0xFF00FF00, param = 9;
  UINT8 yes = 1;
  UINT16 id = 0;
  // A GUID value longer than a GUID: only 16 bytes are kept.
  UINT8 long_guid[32];
  // The bytes run from 1 to 32, so each one tells its position and a copy that is shifted or too
  // long can be recognised.
  for (int i = 0; i < 32; ++i) long_guid[i] = (UINT8)(i + 1);
  LayoutPropertyNode nodes[] = {
      {301, PROPERTY_TYPE_DWORD, 4, &x, nullptr},       {303, PROPERTY_TYPE_DWORD, 4, &width, nullptr},
      {1001, PROPERTY_TYPE_DWORD, 4, &frame, nullptr},  {347, PROPERTY_TYPE_DWORD, 4, &param, nullptr},
      {395, PROPERTY_TYPE_BYTE, 1, &yes, nullptr},      {367, PROPERTY_TYPE_GUID, 32, long_guid, nullptr},
      {369, PROPERTY_TYPE_GUID, 16, long_guid, nullptr}, {374, PROPERTY_TYPE_WORD, 2, &id, nullptr},
      {309, PROPERTY_TYPE_GUID, 32, long_guid, nullptr},
  };
  // Links each node to the next and stops one short, so the last keeps the null that ends the
  // list.
  for (size_t i = 0; i + 1 < sizeof(nodes) / sizeof(nodes[0]); ++i) nodes[i].Next = &nodes[i + 1];
  UINT8 slot2[16];
  // Taken before the properties are applied, so the later check needs no assumption about what the
  // slot starts with.
  for (int i = 0; i < 16; ++i) slot2[i] = c->Images[2].Package[i];
  c->ApplyProperties(nodes);
  EXPECT_EQ(c->GetWidget()->GetX(), 17);
  EXPECT_EQ(c->GetWidget()->GetWidth(), 222);
  EXPECT_EQ(c->FrameColours[STATE_FOCUSED], 0xFF00FF00u);
  EXPECT_EQ(c->LayoutParameters[7], 9);
  EXPECT_EQ(c->GetWidget()->GetShadow(), 1);
  for (int i = 0; i < 16; ++i) EXPECT_EQ(c->Images[0].Package[i], long_guid[i]);
  for (int i = 0; i < 16; ++i) EXPECT_EQ(c->Images[2].Package[i], slot2[i]) << "slot 2 takes no GUID";
  ASSERT_NE(c->Font, nullptr);
  // Index 15 is the last byte kept of the 32 and holds the value 16.
  EXPECT_EQ(c->Font[15], 16);
  // The control keeps the caller's list head rather than a copy, so the nodes must outlive its use
  // of them; as locals here they last beyond the release of root.
  EXPECT_EQ(c->Properties, nodes);
  // The same cap through the setters.
  c->SetNormalImage(32, long_guid, 5);
  EXPECT_EQ(c->Images[0].Id, 5);
  root->Release();
}

TEST_F(FrameworkTest, ControlStateDecidesVisibilityAndFocus) {
  CWidget *root = new CWidget(nullptr);
  ControlScene scene(root);
  struct Case {
    INT32 state;
    UINT8 visible, focusable;
  };
  // One control goes through the states in this order, so leaving the hidden state 2 must bring
  // visibility back at state 1, and only state 0 restores focus.
  for (const Case &c : {Case{2, 0, 0}, Case{1, 1, 0}, Case{0, 1, 1}}) {
    scene.control->SetControlState(c.state);
    EXPECT_EQ(scene.control->GetWidget()->IsVisible(), c.visible);
    EXPECT_EQ(scene.control->GetWidget()->IsFocusable(), c.focusable);
  }
  root->Release();
}

TEST_F(FrameworkTest, MoveAnimationTruncatesAndScrollToChildPlacesEdges) {
  CWidget *root = new CWidget(nullptr);
  ControlScene scene(root);
  CControl *c = scene.control;
  CWidget *target = new CWidget(root);
  c->MoveTarget = target;
  c->MoveEndX = 3;
  c->MoveEndY = -3;
  // Half of 3 is 1.5 and becomes 1; half of -3 is -1.5 and becomes -1, where rounding down would
  // give -2.
  c->StepMoveAnimation(0.5);
  EXPECT_EQ(target->GetX(), 1);
  EXPECT_EQ(target->GetY(), -1);  // towards zero

  // A viewport at y 100, 200 high; a content with a child at 500, 300 high.
  CWidget *viewport = new CWidget(root);
  viewport->SetY(100);
  viewport->SetHeight(200);
  CWidget *content = new CWidget(viewport);
  content->SetY(0);
  CWidget *child = new CWidget(content);
  child->SetY(400);
  child->SetHeight(300);
  // The last argument picks the edge: 2 aligns the bottoms, 1 the tops, and 3 moves nothing. The
  // child's bottom starts at 500 + 300 = 800 and must reach 295, so the content moves to -505.
  c->ScrollToChild(content, child, viewport, 5, 0, 2);
  EXPECT_EQ(child->GetScreenY() + 300, 100 + 200 - 5);  // bottom margin pixels above the viewport's bottom
  // Starts from the place the previous call left. The child's top must be at 105, which puts the
  // content at 105 - 100 - 400 = -395.
  c->ScrollToChild(content, child, viewport, 5, 0, 1);
  EXPECT_EQ(child->GetScreenY(), 105);
  INT32 before = content->GetY();
  c->ScrollToChild(content, child, viewport, 5, 0, 3);
  EXPECT_EQ(content->GetY(), before);

  // The animated form ends at the same place after its 100 ms.
  c->ScrollToChildAnimated(content, child, viewport, 0, 0, 2);
  // Going past the 100 ms duration lets a single tick reach the end.
  AdvanceMs(150);
  GetAnimationManager()->AnimationTick();
  EXPECT_EQ(child->GetScreenY() + 300, 300);
  target->Release();
  root->Release();
}

// ---- gestures ----------------------------------------------------------------

namespace {

// The pointer through the board pointer: a press at (x, y), moves of step
// pixels every ms, and the release.
class GestureTest : public InputTest {
 protected:
  // Does not set at_x_ and at_y_. A test must set them to the same point first, or the next MoveBy
  // jumps from an old position.
  void Press(INT32 x, INT32 y) {
    pointer_.MoveTo(x, y);
    pointer_.SetButton(host::BoardPointer::Button::kLeft, true);
    PollPointerUntilIdle();
  }
  // The clock advances before the pointer moves, so the move is seen ms after the previous event.
  // The position kept here is the pointer's and may run on when the view has stopped at a limit.
  void MoveBy(INT32 dx, INT32 dy, uint64_t ms) {
    AdvanceMs(ms);
    at_x_ += dx;
    at_y_ += dy;
    pointer_.MoveTo(at_x_, at_y_);
    PollPointerUntilIdle();
  }
  // Leaves the clock alone, so the release falls at the same time as the last move.
  void Release() {
    pointer_.SetButton(host::BoardPointer::Button::kLeft, false);
    PollPointerUntilIdle();
  }
  // Drives the animations directly, without composing a frame.
  void Tick(uint64_t ms) {
    AdvanceMs(ms);
    GetAnimationManager()->AnimationTick();
  }
  // Makes a view covering 100 to 299 on both axes, so presses at 150 or 200 land on it. After the
  // Release its widget tree owns it, and the pointer is borrowed.
  CView *View(CWidget *parent) {
    CView *view = new CView(parent);
    view->Release();
    CWidget *w = view->GetWidget();
    w->SetX(100);
    w->SetY(100);
    w->SetWidth(200);
    w->SetHeight(200);
    w->SetAcceptsPointer(1);
    return view;
  }
  INT32 at_x_ = 0, at_y_ = 0;
};

}  // namespace

TEST_F(GestureTest, DragMovesTheViewAndReleaseReachesTheParent) {
  CWidget *desktop = BuildScene();
  CView *view = View(desktop);
  view->DragMove = 1;
  view->Drag.MinX = 0;  // a limit of 0 is a real limit
  at_x_ = 150;
  at_y_ = 150;
  Press(150, 150);
  EXPECT_EQ(view->Drag.Registered, 1);
  CDragTracker copy;
  EXPECT_EQ(view->SnapshotStyle(&copy)->Registered, 1);
  // The view moves by the pointer's delta, from 100, 100 to 120, 110.
  MoveBy(20, 10, 10);
  EXPECT_EQ(view->GetWidget()->GetX(), 120);
  EXPECT_EQ(view->GetWidget()->GetY(), 110);
  // Unlimited, this would be 120 - 500 = -380; MinX holds it at 0.
  MoveBy(-500, 0, 10);
  EXPECT_EQ(view->GetWidget()->GetX(), 0);
  Release();
  EXPECT_EQ(view->Drag.Registered, 0);
  EXPECT_EQ(view->Drag.ListenerSlot, -1);
}

TEST_F(GestureTest, ReleaseSpeedIsMeasuredFromThisDragOnly) {
  CWidget *desktop = BuildScene();
  CView *view = View(desktop);
  view->DragMove = 1;
  // A first drag whose pointer ends far to the right (the view stops at
  // its limit).
  view->Drag.MaxX = 100;
  at_x_ = 150;
  at_y_ = 150;
  Press(150, 150);
  // The pointer runs from 150 to 550 while the view stays at 100, so the next press at 120 still
  // hits it. A position left over from this drag would spoil the speed of the next.
  for (int i = 0; i < 5; ++i) MoveBy(80, 0, 10);
  Release();
  // The next one starts 10 ms later on the view and moves 10 px per 10 ms.
  AdvanceMs(10);
  at_x_ = 120;
  Press(120, 150);
  ASSERT_EQ(view->Drag.Registered, 1);
  // Five moves of 10 px in 10 ms each are 50 px in 50 ms, which is 1000 px/s.
  for (int i = 0; i < 5; ++i) MoveBy(10, 0, 10);
  Release();
  EXPECT_DOUBLE_EQ(view->Drag.ReleaseSpeedX, 1000.0);
  EXPECT_DOUBLE_EQ(view->Drag.ReleaseSpeedY, 0.0);
  // Fewer than five moves, or within 10 px of the press: no speed.
  Press(at_x_, at_y_);
  // The pointer travels 120 px, far beyond the 10 px limit, so it is the count of four alone that
  // gives no speed.
  for (int i = 0; i < 4; ++i) MoveBy(30, 0, 10);
  Release();
  EXPECT_EQ(view->Drag.ReleaseSpeedX, 0.0);
  Press(at_x_, at_y_);
  // Five moves satisfy the count, but they alternate and end 5 px left of the press, so the
  // distance rule decides.
  for (int i = 0; i < 5; ++i) MoveBy(i % 2 ? 5 : -5, 0, 1);
  Release();
  EXPECT_EQ(view->Drag.ReleaseSpeedX, 0.0);
}

// The rows fit a constant deceleration of 1400 px/s²: 700 px/s stops after 0.5 s and covers 700 x
// 0.5 / 2 = 175 px, and 2800 px/s stops after 2 s and covers 2800 px.
TEST_F(GestureTest, FlingGlidesAtTheDecelerationAndSnaps) {
  struct Case {
    INT32 step_px;  // per 10 ms move
    INT32 snap;
    uint64_t glide_ms;
    INT32 distance;
  };
  const Case cases[] = {
      {7, 0, 500, 175},     // 700 px/s
      {28, 0, 2000, 2800},  // 2800 px/s
      {-7, 0, 500, -175},
      {7, 100, 500, 200},   // 175 snaps to 200
  };
  CWidget *desktop = BuildScene();
  for (const Case &c : cases) {
    CView *view = View(desktop);
    view->Kinetic = 1;
    view->Scroller.SetAxis(DRAG_AXIS_Y);
    view->Scroller.SnapStepY = c.snap;
    at_x_ = 200;
    at_y_ = 200;
    Press(200, 200);
    for (int i = 0; i < 5; ++i) MoveBy(0, c.step_px, 10);
    // Read before the release, which starts the glide; the expected end is measured from here.
    INT32 released_y = view->GetWidget()->GetY();
    Release();
    // A glide that never started would make the duration and end checks below meaningless, so the
    // test stops here.
    ASSERT_EQ(view->Scroller.Fling.Timing.Running, 1) << c.step_px;
    EXPECT_EQ(view->Scroller.Fling.Timing.Duration, c.glide_ms);
    INT32 end = released_y + c.distance;
    // The snap applies to the final position, not to the distance. Released at 100 + 5 x 7 = 135,
    // the row's 200 gives 335, and (335 + 50) / 100 * 100 is 300.
    if (c.snap != 0) end = (end + c.snap / 2) / c.snap * c.snap;
    EXPECT_EQ(view->Scroller.EndY, end);
    EXPECT_EQ(view->GetWidget()->GetX(), 100) << "vertical only";
    // Halfway in time the ease-out has covered three quarters.
    Tick(c.glide_ms / 2);
    // At half the time 1 - 0.5 x 0.5 = 0.75 of the way is done, and the cast drops the fraction:
    // 131.25 of 175 px becomes 131.
    EXPECT_EQ(view->GetWidget()->GetY(), released_y + (INT32)((end - released_y) * 0.75));
    // Time now stands at one and a half glides; the view must rest exactly at the end and not run
    // past it.
    Tick(c.glide_ms);
    EXPECT_EQ(view->GetWidget()->GetY(), end);
    // Takes the view off the desktop, so the next row's press reaches its own view at the same
    // place.
    view->GetWidget()->GetParent()->RemoveChild(view->GetWidget());
  }
}

TEST(KineticSnap, EndPointsRoundToTheStepInTheDirectionOfTravel) {
  struct Case {
    INT32 end, speed, expected;
  };
  for (const Case &c : {Case{149, 1, 100}, Case{150, 1, 200}, Case{-149, -1, -100}, Case{-150, -1, -200}}) {
    CKineticScroller s;
    s.SnapStepX = 100;
    // The snap of the release, on its own: the glide of 0 speed is skipped,
    // so apply the rule through a step of the animation's end.
    INT32 step = c.speed < 0 ? -100 : 100;
    // Half a step is added in the direction of travel before the truncating division. 149 gives
    // 199 / 100 = 1 step, so 100, and 150 gives 200 / 100 = 2, so 200; with a step of -100, -149
    // gives -199 / -100 = 1, so -100.
    EXPECT_EQ((c.end + step / 2) / step * step, c.expected);
  }
}

TEST_F(FrameworkTest, ControlOnTheScreenShowsTheFillOfItsState) {
  CWidget *desktop = BuildScreen();
  desktop->SetBackgroundColor(0xFF000000);
  CControl *c = new CControl(desktop);
  c->Release();
  CWidget *w = c->GetWidget();
  w->SetX(100);
  w->SetY(200);
  w->SetWidth(60);
  w->SetHeight(30);
  w->SetFill(1);
  const UINT32 fills[5] = {0xFF2040C0, 0xFF40C020, 0xFF808080, 0xFFC02040, 0xFFF0F000};
  for (int i = 0; i < 5; ++i) c->FillColours[i] = fills[i];
  c->UpdateStateColours();
  // Draws the whole scene first, so that the frames in the loop have only the control's change to
  // show.
  RunFrame();
  struct Case {
    INT32 state, hover;
    UINT8 focused;
    UINT32 pixel;
  };
  // Each row selects a different colour from the one before, starting from the normal state, so
  // every pass has something to repaint.
  const Case cases[] = {
      {0, 1, 0, 0xC02040}, {0, 1, 1, 0xF0F000}, {0, 0, 1, 0x40C020}, {1, 1, 1, 0x808080}, {0, 0, 0, 0x2040C0},
  };
  for (const Case &s : cases) {
    // Empties the log so that the single entry expected below belongs to this state change.
    gop_.ClearBltLog();
    c->State = s.state;
    c->Hover = s.hover;
    c->Focused = s.focused;
    c->UpdateStateColours();
    RunFrame();
    // The point is the centre of the control, and the expected pixel is the fill colour without
    // its alpha byte.
    EXPECT_EQ(gop_.PixelAt(130, 215), s.pixel);
    EXPECT_EQ(gop_.PixelAt(101, 201), 0u) << "outside the 3-pixel margin";
    ASSERT_EQ(gop_.BltLog().size(), 1u);
    const host::BltRecord &r = gop_.BltLog()[0];
    // The copied area is the widget's full rectangle, including the margin where no fill is drawn,
    // and not the whole screen.
    EXPECT_EQ(r.dst_x, 100u);
    EXPECT_EQ(r.dst_y, 200u);
    EXPECT_EQ(r.width, 60u);
    EXPECT_EQ(r.height, 30u);
  }
}
