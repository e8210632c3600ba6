// Elements and widgets: the tree, its reference counts, layout, hit tests,
// geometry, and what a change sends to the display.
#include <vector>

#include "framework_fixture.h"
#include "gfx/gfx_bitmap.h"
#include "gfx/gfx_canvas.h"
#include "gui/framework/layout.h"

namespace {

using fwtest::FrameworkTest;

// An element that records what reaches it and when it dies.
struct Probe : CElement {
  explicit Probe(bool *Died = nullptr) : died(Died) {}
  ~Probe() override {
    if (died != nullptr) *died = true;
  }
  VOID OnPointerPress(INT32 X, INT32 Y, UINT32 Buttons, CWidget *Hit) override {
    ++presses;
    CElement::OnPointerPress(X, Y, Buttons, Hit);
  }
  VOID OnPaint(GfxCanvas *Canvas) override { ++paints; }
  bool *died;
  int presses = 0;
  int paints = 0;
};

// A widget with an element, as every visible thing is built.
CWidget *Owned(CWidget *Parent, Probe **Out = nullptr, bool *Died = nullptr) {
  CWidget *w = new CWidget(Parent);
  Probe *p = new Probe(Died);
  w->SetOwner(p);
  p->Release();  // the creator's reference
  if (Out != nullptr) *Out = p;
  return w;
}

CWidget *Box(CWidget *Parent, UINT32 Id, INT32 X, INT32 Y, INT32 W, INT32 H) {
  CWidget *w = new CWidget(Parent);
  w->SetId(Id);
  w->SetX(X);
  w->SetY(Y);
  w->SetWidth(W);
  w->SetHeight(H);
  return w;
}

TEST_F(FrameworkTest, TreeIsLaidOutAndHitTested) {
  CWidget *root = Box(nullptr, 1, 0, 0, 400, 300);
  CWidget *column = Box(root, 2, 50, 20, 200, 260);
  CListLayout *list = new CListLayout();
  list->SetParameter5(1);  // top to bottom
  list->SetParameter6(10);
  list->SetParameter7(5);
  column->SetLayout(list);
  list->Release();
  for (UINT32 i = 0; i < 4; ++i) Box(column, 10 + i, 0, 0, 200, 40)->SetAcceptsPointer(1);
  CWidget *hidden = Box(column, 20, 0, 0, 200, 40);
  hidden->SetVisible(0);
  CWidget *floating = Box(column, 21, 150, 0, 30, 30);
  floating->SetOutOfLayout(1);
  floating->SetY(0);
  column->Relayout();

  // Children at 10, 55, 100, 145; the hidden and the out-of-layout ones are skipped.
  EXPECT_EQ(root->FindById(10)->GetScreenY(), 30);
  EXPECT_EQ(root->FindById(13)->GetScreenY(), 20 + 145);
  EXPECT_EQ(floating->GetY(), 0);

  struct Case {
    INT32 x, y;
    BOOLEAN pointer;
    UINT32 id;  // 0: no widget
  } cases[] = {
      {60, 35, TRUE, 10},    // first row
      {60, 76, TRUE, 11},    // second row (55..95 + 20)
      {60, 72, FALSE, 2},    // the gap between rows: the column itself
      {60, 72, TRUE, 1},     // which takes no pointer input: its parent answers
      {210, 35, TRUE, 10},   // under the floating box, which takes no pointer input
      {210, 35, FALSE, 21},  // any hit: the floating box (last child, tested first)
      {10, 10, TRUE, 1},     // outside the column
      {500, 10, TRUE, 0},    // outside everything
  };
  for (const Case &c : cases) {
    CWidget *hit = root->HitTest(c.x, c.y, c.pointer);
    SCOPED_TRACE(testing::Message() << c.x << "," << c.y << " pointer " << int(c.pointer));
    if (c.id == 0)
      EXPECT_EQ(hit, nullptr);
    else if (hit == nullptr)
      ADD_FAILURE() << "no widget";
    else
      EXPECT_EQ(hit->GetId(), c.id);
  }
  // Moving the parent moves every descendant.
  column->SetX(80);
  EXPECT_EQ(root->FindById(12)->GetScreenX(), 80);
  root->Release();
}

TEST_F(FrameworkTest, ReferenceCountsAcrossAddRemoveAndReparent) {
  CWidget *root = new CWidget(nullptr);
  CWidget *a = new CWidget(root);
  CWidget *b = new CWidget(root);
  bool died = false;
  Probe *probe = nullptr;
  CWidget *child = Owned(a, &probe, &died);
  EXPECT_EQ(a->RefCount, 1);
  EXPECT_EQ(child->RefCount, 1);
  EXPECT_EQ(probe->RefCount, 1);  // the widget's

  // Reparenting: a reference held across the move keeps the child alive.
  child->AddRef();
  a->RemoveChild(child);
  EXPECT_FALSE(died);
  EXPECT_EQ(child->RefCount, 1);
  EXPECT_EQ(child->GetParent(), nullptr);
  b->AddChild(child);
  child->Release();
  EXPECT_EQ(child->RefCount, 1);
  EXPECT_EQ(child->GetParent(), b);
  EXPECT_EQ(b->GetFirstChild(), child);
  EXPECT_EQ(a->GetFirstChild(), nullptr);

  // The last reference: widget and element go together.
  b->RemoveChild(child);
  EXPECT_TRUE(died);

  // Children die with their parent.
  bool grandchild_died = false;
  Owned(a, nullptr, &grandchild_died);
  root->RemoveChild(a);
  EXPECT_TRUE(grandchild_died);
  root->Release();
}

TEST_F(FrameworkTest, AddingAChildThatHasAParentMovesIt) {
  CWidget *root = new CWidget(nullptr);
  CWidget *a = new CWidget(root);
  CWidget *b = new CWidget(root);
  CWidget *first = new CWidget(a);
  CWidget *child = new CWidget(a);
  CWidget *last = new CWidget(a);
  b->AddChild(child);
  EXPECT_EQ(child->GetParent(), b);
  EXPECT_EQ(child->RefCount, 1);  // the new parent's only
  EXPECT_EQ(b->GetFirstChild(), child);
  // The old parent's list closed over the gap and holds no cycle.
  int count = 0;
  for (CWidget *w = a->GetFirstChild(); w != nullptr && count < 10; w = w->GetNextSibling()) ++count;
  EXPECT_EQ(count, 2);
  EXPECT_EQ(first->GetNextSibling(), last);
  // Adding it again to its own parent keeps one link and one reference.
  b->AddChild(child);
  EXPECT_EQ(b->GetFirstChild(), child);
  EXPECT_EQ(child->GetNextSibling(), nullptr);
  EXPECT_EQ(child->RefCount, 1);
  root->Release();
}

// A layout that checks, when told of a removed child, that the child lives.
struct WatchingLayout : CLayout, HeapObject {
  VOID Arrange(CWidget *) override {}
  VOID OnChildRemoved(CWidget *, CWidget *Child) override {
    alive_when_told = !*died;
    id_when_told = Child->GetId();
  }
  VOID AddRef() override { ++refs; }
  VOID Release() override {
    if (--refs == 0) delete this;
  }
  virtual ~WatchingLayout() = default;
  bool *died = nullptr;
  bool alive_when_told = false;
  UINT32 id_when_told = 0;
  int refs = 1;
};

TEST_F(FrameworkTest, RemoveChildTellsTheLayoutBeforeTheLastReferenceGoes) {
  CWidget *root = new CWidget(nullptr);
  WatchingLayout *layout = new WatchingLayout();
  bool died = false;
  layout->died = &died;
  layout->AddRef();  // the test's own, to read it afterwards
  root->SetLayout(layout);
  layout->Release();
  CWidget *child = Owned(root, nullptr, &died);
  child->SetId(77);
  root->RemoveChild(child);
  EXPECT_TRUE(died);
  EXPECT_TRUE(layout->alive_when_told);
  EXPECT_EQ(layout->id_when_told, 77u);
  root->Release();
  layout->Release();
}

TEST_F(FrameworkTest, UnhandledPressTravelsUpTheTree) {
  CWidget *root = new CWidget(nullptr);
  Probe *outer = nullptr, *inner = nullptr;
  CWidget *panel = Owned(root, &outer);
  CWidget *plain = new CWidget(panel);  // no owner: passes to its parent
  CWidget *leaf = Owned(plain, &inner);
  leaf->OnPointerPress(1, 2, 0, leaf);
  EXPECT_EQ(inner->presses, 1);
  EXPECT_EQ(outer->presses, 1);
  EXPECT_FALSE(plain->OnKey(9));  // no owner: not handled
  root->Release();
}

TEST_F(FrameworkTest, GeometryRules) {
  BuildScreen();
  CWidget *root = GetScreen()->Root;
  CWidget *parent = new CWidget(root);
  parent->SetAlpha(128);
  CWidget *child = new CWidget(parent);
  child->SetAlpha(128);
  EXPECT_EQ(child->GetEffectiveAlpha(), 64u);

  // Culling: x + width = 0 stays, x + width < 0 goes.
  child->SetWidth(1);
  child->SetHeight(1);
  child->SetX(-1);
  EXPECT_FALSE(child->CullIfOffscreen());
  child->SetX(-2);
  EXPECT_TRUE(child->CullIfOffscreen());

  // Centred alignment in the parent, truncating.
  parent->SetWidth(101);
  parent->SetHeight(50);
  child->SetWidth(10);
  child->SetAlignmentX(ALIGN_CENTRE);
  EXPECT_EQ(child->GetX(), 45);
  child->SetMarginX(7);
  child->SetAlignmentX(ALIGN_FAR);
  EXPECT_EQ(child->GetX(), 101 - 7 - 10);

  // Fitting to the visible children, with the spacing.
  CWidget *fit = new CWidget(root);
  fit->SetFitSpacingLeft(3);
  fit->SetFitSpacingRight(4);
  fit->SetFitToChildren(1);
  Box(fit, 0, 10, 5, 20, 30);
  EXPECT_EQ(fit->GetWidth(), 3 + 4 + 30);
  EXPECT_EQ(fit->GetHeight(), 35);

  // Property side effects.
  CWidget *plain = new CWidget(root);
  plain->SetShadow(1);
  EXPECT_EQ(plain->GetPaintsContent(), 1);
  plain->SetShadow(0);
  EXPECT_EQ(plain->GetPaintsContent(), 1);
  plain->SetBackgroundColor(0xFF00FF00);
  plain->SetBackgroundColor(0);
  EXPECT_EQ(plain->GetPaintsContent(), 1);
  // The position reference moves the absolute position.
  CWidget *anchor = Box(root, 0, 300, 200, 10, 10);
  plain->SetX(5);
  plain->SetPositionReference(anchor);
  EXPECT_EQ(plain->GetScreenX(), 305);
  EXPECT_EQ(plain->GetScreenY(), 200);
}

// An observer that counts its notifications.
struct CountingObserver : CWidgetObserver, HeapObject {
  VOID AddRef() override { ++refs; }
  VOID Release() override {
    if (--refs == 0) delete this;
  }
  VOID Notify() override { ++told; }
  virtual ~CountingObserver() = default;
  int refs = 1;
  int told = 0;
};

TEST_F(FrameworkTest, ObserverMasksAreBitSets) {
  CWidget *w = new CWidget(nullptr);
  CountingObserver *content = new CountingObserver(), *x = new CountingObserver();
  w->AddObserver(content, 16);
  w->AddObserver(x, 1);
  EXPECT_EQ(content->refs, 2);
  for (UINT64 e : {1, 2, 4, 8, 16, 17, 18}) w->NotifyObservers(e);
  EXPECT_EQ(content->told, 3);  // 16, 17, 18
  EXPECT_EQ(x->told, 2);        // 1 (x changed) and 17 (brought to front)
  // More observers than the first array holds: it grows.
  std::vector<CountingObserver *> many;
  for (int i = 0; i < 150; ++i) {
    many.push_back(new CountingObserver());
    w->AddObserver(many.back(), 4);
  }
  w->NotifyObservers(4);
  EXPECT_EQ(many.back()->told, 1);
  w->RemoveObserver(x);
  EXPECT_EQ(x->refs, 1);
  x->Release();
  w->Release();  // drops the observers' references
  EXPECT_EQ(content->refs, 1);
  content->Release();
  for (CountingObserver *o : many) {
    EXPECT_EQ(o->refs, 1);
    o->Release();
  }
}

}  // namespace
