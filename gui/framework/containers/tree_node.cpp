#include "gui/framework/containers/tree_node.h"

#include "gfx/gfx_canvas.h"
#include "gfx/gfx_paint.h"
#include "gui/framework/bound_value.h"
#include "gui/framework/image_cache.h"
#include "gui/framework/pointer_dispatcher.h"
#include "gui/framework/property_ids.h"

namespace {

// Calls the node's height handler when its child area is laid out again.
class CTreeHeightCall final : public CDeferredCall {
 public:
  explicit CTreeHeightCall(CTreeNodeContainer *Node) : Target(Node) {}
  VOID Invoke() override { Target->OnHeightChanged(); }
  CTreeNodeContainer *Target;
};

INT32 Top(CWidget *W) { return W->GetScreenY(); }

BOOLEAN Usable(CWidget *W) {
  CTreeNodeContainer *node = TreeNodeOf(W);
  return node != nullptr && W->GetHeight() != 0 && !node->Suppressed;
}

BOOLEAN Inside(CWidget *W, CWidget *Ancestor) {
  for (CWidget *a = W != nullptr ? W->GetParent() : nullptr; a != nullptr; a = a->GetParent())
    if (a == Ancestor) return TRUE;
  return FALSE;
}

}  // namespace

CTreeNodeContainer *TreeNodeOf(CWidget *W) {
  CElement *owner = OwnerWithTag(W, &TreeNodeContainerTag);
  return owner != nullptr ? static_cast<CTreeNodeContainer *>(owner) : nullptr;
}

// ---- layout ------------------------------------------------------------------

VOID CTreeNodeLayout::Arrange(CWidget *Widget) {
  if (Widget == nullptr) return;
  INT32 y = TopOffset;
  for (CWidget *c = Widget->GetFirstChild(); c != nullptr; c = c->GetNextSibling()) {
    if (!c->IsVisible()) continue;
    c->SetX(Indent + TREE_CHILD_INDENT);
    c->SetY(y);
    y += c->GetHeight() + Spacing;
  }
  CWidget *first = Widget->GetFirstChild();
  BOOLEAN seeded = first != nullptr && first->IsVisible();
  INT32 top = seeded ? first->GetY() : 0;
  INT32 bottom = seeded ? first->GetY() + first->GetHeight() : 0;
  for (CWidget *c = first; c != nullptr; c = c->GetNextSibling()) {
    if (!c->IsVisible()) continue;
    if (c->GetY() < top) top = c->GetY();
    if (c->GetY() + c->GetHeight() > bottom) bottom = c->GetY() + c->GetHeight();
  }
  Extent = bottom - top == 0 ? 0 : bottom - top + 2 * TopOffset;
}

VOID CTreeNodeLayout::OnChildAdded(CWidget *Widget, CWidget *Child) {
  BOOLEAN kept = AppendItem(Child);
  Arrange(Widget);
  if (kept) ++ChildCount;
}

VOID CTreeNodeLayout::OnChildRemoved(CWidget *Widget, CWidget *Child) {
  // The item goes with its widget: no traversal meets a freed row.
  UINT16 before = ItemCount;
  RemoveItem(Child);
  Arrange(Widget);
  if (ItemCount != before) ChildCount -= before - ItemCount;
  if (FocusedIndex >= ChildCount) FocusedIndex = 0;
}

// ---- node ----------------------------------------------------------------------

CTreeNodeContainer::CTreeNodeContainer(CWidget *ParentWidget) : CControl(ParentWidget) {
  SetClassTag(&TreeNodeContainerTag);
  if (Content == nullptr) return;
  Content->SetClipChildren(1);
  ChildArea = new CWidget(Content);
  if (ChildArea == nullptr) return;
  // The layout first, so the title label is item 0.
  Layout = new CTreeNodeLayout();
  if (Layout != nullptr) {
    ChildArea->SetLayout(Layout);
    Layout->Release();
  }
  Title = new CLabel(ChildArea);
  if (Title != nullptr) {
    Title->Release();
    Title->FontSize = (INT32)(20 * ScreenScaleFactors[1]);
    if (Title->GetWidget() != nullptr) {
      Title->GetWidget()->SetForegroundColor(0xFFFFFFFF);
      Title->GetWidget()->SetFitWidth(1);
    }
  }
}

CTreeNodeContainer::~CTreeNodeContainer() { HeapFree(ValueText); }

VOID CTreeNodeContainer::ApplyProperties(LayoutPropertyNode *List) {
  CControl::ApplyProperties(List);
  CWidget *label = Title != nullptr ? Title->GetWidget() : nullptr;
  for (LayoutPropertyNode *node = List; node != nullptr; node = node->Next) {
    UINT32 v = PropertyNumber(node);
    switch (node->Id) {
      case PROP_TEXT_ALIGN: if (label != nullptr) label->SetAlignmentX((INT32)v); break;
      case PROP_TEXT_VALIGN: if (label != nullptr) label->SetAlignmentY((INT32)v); break;
      case PROP_FIT_BOTH: if (label != nullptr) label->SetFitToChildren(v & 0xFF); break;
      case PROP_LABEL_X: if (label != nullptr) label->SetX((INT32)v); break;
      case PROP_TREE_EXPANDABLE: Expandable = (UINT8)(v != 0); break;
      case PROP_TREE_EXPANDED_IMAGE: ExpandedImageId = (UINT16)v; break;
      case PROP_TREE_COLLAPSED_IMAGE: CollapsedImageId = (UINT16)v; break;
      case PROP_TREE_SPARE_IMAGE: SpareImageId = (UINT16)v; break;
      case PROP_TREE_ACTION_IMAGE: ActionImageId = (UINT16)v; break;
      case PROP_TREE_ACTION_HOVER_IMAGE: ActionHoverImageId = (UINT16)v; break;
      default: break;
    }
  }
  if (Title != nullptr && Font != nullptr) Title->FontKey = reinterpret_cast<const EFI_GUID *>(Font);
  if (Title != nullptr && FontSize != 0 && label != nullptr) {
    Title->FontSize = FontSize;
    label->MarkForRender();
    label->SetHeight(TREE_TITLE_HEIGHT);
  }
  if (Layout != nullptr && ChildArea != nullptr) {
    Layout->Indent = ScaleDesign(LayoutParameters[2], 0);
    Layout->TopOffset = ScaleDesign(LayoutParameters[3], 1);
    Layout->Spare = ScaleDesign(LayoutParameters[4], 0);
    Layout->Spacing = ScaleDesign(LayoutParameters[5], 1);
    Layout->Arrange(ChildArea);
  }
  if (Widget == nullptr || ChildArea == nullptr || Content == nullptr) return;
  if (Widget->GetFitHeight()) {
    ChildArea->SetFitHeight(1);
    CTreeHeightCall *call = new CTreeHeightCall(this);
    if (call != nullptr) {
      ChildArea->AddObserver(call, WIDGET_EVENT_LAYOUT);
      call->Release();
    }
    OnHeightChanged();
  } else {
    Content->SetHeight(Widget->GetHeight());
    ChildArea->SetHeight(Widget->GetHeight());
  }
}

VOID CTreeNodeContainer::OnHeightChanged() {
  if (Widget == nullptr || Content == nullptr || ChildArea == nullptr) return;
  if (ChildArea->GetFitHeight()) {
    INT32 extent = Layout != nullptr ? Layout->Extent : -1;
    if (extent != LastExtent) {
      LastExtent = extent;
      INT32 h = extent == -1 ? 0 : extent;
      Content->SetHeight(h);
      ChildArea->SetHeight(h);
    }
  } else {
    Content->SetHeight(Widget->GetHeight() - 2 * InsetY);
    ChildArea->SetHeight(Content->GetHeight());
  }
}

VOID CTreeNodeContainer::OnWidthChanged() {
  if (Widget == nullptr || Content == nullptr || ChildArea == nullptr || Widget->GetParent() == nullptr) return;
  Content->SetWidth(Widget->GetParent()->GetWidth() - TREE_CHILD_INDENT);
  ChildArea->SetWidth(Content->GetWidth());
}

VOID CTreeNodeContainer::SetBoundData(VOID *Data, UINT32 Length) {
  CControl::SetBoundData(Data, Length);
  if (ValueData == nullptr) return;
  HeapFree(ValueText);
  ValueText = nullptr;
  ValueToText(ValueData, &ValueText, (UINT32)ValueStyle, 0);
  if (ValueText != nullptr && Title != nullptr) Title->SetLabelText(ValueText);
}

VOID CTreeNodeContainer::SetControlState(INT32 NewState) {
  CControl::SetControlState(NewState);
  if (Widget != nullptr) {
    if (NewState == CONTROL_NORMAL && FindParentTreeNode() == nullptr) {
      Suppressed = 0;
      Widget->SetVisible(1);
      Widget->SetAcceptsPointer(1);
      Widget->SetOutOfLayout(0);
    } else {
      Suppressed = NewState != CONTROL_NORMAL;
      Widget->SetVisible(0);
      Widget->SetAcceptsPointer(0);
      Widget->SetOutOfLayout(1);
    }
  }
  Expanded = 0;
}

VOID CTreeNodeContainer::ShowChildren(BOOLEAN Show) {
  if (ChildArea == nullptr) return;
  CWidget *label = Title != nullptr ? Title->GetWidget() : nullptr;
  for (CWidget *c = ChildArea->GetFirstChild(); c != nullptr; c = c->GetNextSibling()) {
    if (c == label) continue;
    CTreeNodeContainer *child = TreeNodeOf(c);
    if (child != nullptr && child->Suppressed) continue;
    c->SetAcceptsPointer(Show ? 1 : 0);
    c->SetOutOfLayout(Show ? 0 : 1);
    c->SetVisible(Show ? 1 : 0);
  }
}

VOID CTreeNodeContainer::CollapseTreeNode() {
  // A focus inside the children that go out of sight comes to this node.
  CWidget *focused = nullptr;
  NavigateFocusLists(FOCUS_NAV_FOCUSED, &focused);
  ShowChildren(FALSE);
  Expanded = 0;
  if (focused != nullptr && ChildArea != nullptr && Inside(focused, ChildArea) && Widget != nullptr &&
      (Title == nullptr || focused != Title->GetWidget()))
    GetInputManager()->SetFocusInLists(Widget);
}

VOID CTreeNodeContainer::ExpandTreeNode() {
  ShowChildren(TRUE);
  Expanded = 1;
}

CVerticalListContainer *CTreeNodeContainer::FindEnclosingList() {
  for (CWidget *a = Widget != nullptr ? Widget->GetParent() : nullptr; a != nullptr; a = a->GetParent()) {
    CElement *owner = OwnerWithTag(a, &VerticalListContainerTag);
    if (owner != nullptr) return static_cast<CVerticalListContainer *>(owner);
  }
  return nullptr;
}

CTreeNodeContainer *CTreeNodeContainer::FindParentTreeNode() {
  for (CWidget *a = Widget != nullptr ? Widget->GetParent() : nullptr; a != nullptr; a = a->GetParent()) {
    CTreeNodeContainer *node = TreeNodeOf(a);
    if (node != nullptr) return node;
  }
  return nullptr;
}

CWidget *CTreeNodeContainer::PrevTreeNode(UINT32 Start) {
  if (Widget == nullptr) return nullptr;
  for (CWidget *c = Start == TREE_START_SELF ? Widget : Widget->GetPrevSibling(); c != nullptr; c = c->GetPrevSibling()) {
    if (!Usable(c)) continue;
    CTreeNodeContainer *node = TreeNodeOf(c);
    if (node->Expanded && node->Expandable && node->Layout != nullptr && node->Layout->ChildCount > 0) {
      CTreeNodeContainer *last = TreeNodeOf(node->Layout->Item(node->Layout->ChildCount - 1));
      CWidget *deeper = last != nullptr ? last->PrevTreeNode(TREE_START_SELF) : nullptr;
      if (deeper != nullptr) return deeper;
    }
    return c;
  }
  CTreeNodeContainer *parent = FindParentTreeNode();
  return parent != nullptr ? parent->GetWidget() : nullptr;
}

CWidget *CTreeNodeContainer::NextTreeNode(UINT32 Start) {
  if (Widget == nullptr) return nullptr;
  if (Start != TREE_START_SELF && !Suppressed && Expanded && Expandable && Layout != nullptr && Layout->ChildCount > 0) {
    for (CWidget *c = Layout->Item(0); c != nullptr; c = c->GetNextSibling())
      if (Usable(c)) return c;
  }
  for (CWidget *c = Widget->GetNextSibling(); c != nullptr; c = c->GetNextSibling())
    if (Usable(c)) return c;
  CTreeNodeContainer *parent = FindParentTreeNode();
  return parent != nullptr ? parent->NextTreeNode(TREE_START_SELF) : nullptr;
}

VOID CTreeNodeContainer::ScrollListToNode(CWidget *ListContent, CWidget *Viewport, INT32 Direction) {
  if (ListContent == nullptr || Viewport == nullptr || Widget == nullptr) return;
  if (Direction == 1)
    ListContent->SetY(ListContent->GetY() + Top(Viewport) - Top(Widget));
  else if (Direction == 2)
    ListContent->SetY(ListContent->GetY() + Top(Viewport) + Viewport->GetHeight() - (Top(Widget) + TREE_TITLE_HEIGHT));
}

VOID CTreeNodeContainer::ActivateTreeNode() {
  if (ActionCookie != 0 && ActionCookie != NO_ITEM_COOKIE && Widget != nullptr && Widget->IsInteractive()) {
    UINT32 value = 0;
    (VOID)CallItem(TREE_EVENT_ACTIVATE, &value);
  }
}

VOID CTreeNodeContainer::OnPaint(GfxCanvas *Canvas) {
  PaintControlBackground(Canvas);
  if (Canvas == nullptr || Content == nullptr) return;
  GfxPaint paint;
  paint.Style = GfxStyleFill;
  float width = (float)Content->GetWidth();
  if (Focused || Hover) {
    paint.Color = Focused ? TREE_FOCUS_FILL : TREE_HOVER_FILL;
    Canvas->PaintRect({0, 0, width, (float)TREE_TITLE_HEIGHT}, paint);
  }
  const EFI_GUID *package = Images[0].Package != nullptr ? reinterpret_cast<const EFI_GUID *>(Images[0].Package) : nullptr;
  if (package == nullptr) return;
  GfxPaint plain;
  if (Hover && ActionImageId != 0 && ActionHoverImageId != 0) {
    GfxBitmap *image = GetImageCache()->GetImageById(package, 1, OverAction ? ActionHoverImageId : ActionImageId);
    if (image != nullptr) {
      Canvas->PaintBitmap(image, width - image->Width() - 5, (float)(11 - image->Height() / 2), plain);
      LastImage = image;
    }
  }
  if (Expandable) {
    UINT16 id = Expanded ? ExpandedImageId : CollapsedImageId;
    GfxBitmap *image = id != 0 ? GetImageCache()->GetImageById(package, 1, id) : nullptr;
    if (image != nullptr) {
      Canvas->PaintBitmap(image, 0, (float)(11 - image->Height() / 2), plain);
      LastImage = image;
    }
  }
}

VOID CTreeNodeContainer::OnClick(INT32 X, INT32 Y, UINT32 Buttons, CWidget *Hit) {
  if (X <= TREE_CHILD_INDENT) {
    if (Expandable) {
      if (Expanded)
        CollapseTreeNode();
      else
        ExpandTreeNode();
    }
    return;
  }
  INT32 width = Content != nullptr ? Content->GetWidth() : 0;
  if (X > width - 23 && X <= width && Y >= 1 && Y <= TREE_TITLE_HEIGHT && GetItemCallback() != nullptr) ActivateTreeNode();
}

VOID CTreeNodeContainer::OnPointerEnter(INT32 X, INT32 Y, UINT32 Buttons, CWidget *Hit) {
  if (State != CONTROL_NORMAL) return;
  INT32 width = Content != nullptr ? Content->GetWidth() : 0;
  UINT8 over = X > width - 15 && X <= width - 5 && Y >= 7 && Y <= 21;
  BOOLEAN changed = over != OverAction;
  OverAction = over;
  if (changed || Hover != 1) {
    OnPointerEnterControl();
    if (Widget != nullptr) Widget->MarkForRender();
  }
}

VOID CTreeNodeContainer::OnPointerLeave(INT32 X, INT32 Y, UINT32 Buttons, CWidget *Hit) {
  if (State != CONTROL_NORMAL) return;
  OverAction = 0;
  OnPointerLeaveControl();
  if (Widget != nullptr) Widget->MarkForRender();
}

VOID CTreeNodeContainer::OnFocusGained() {
  OnFocusGainedControl();
  CVerticalListContainer *list = FindEnclosingList();
  if (list != nullptr && list->Content != nullptr && Widget != nullptr) {
    CWidget *viewport = list->Content;
    if (Top(Widget) + TREE_TITLE_HEIGHT > Top(viewport) + viewport->GetHeight())
      ScrollListToNode(list->ListContent, viewport, 2);
    else if (Top(Widget) < Top(viewport))
      ScrollListToNode(list->ListContent, viewport, 1);
  }
  if (Widget != nullptr) Widget->MarkForRender();
}

VOID CTreeNodeContainer::OnFocusLost() {
  OnFocusLostControl();
  if (Widget != nullptr) Widget->MarkForRender();
}

VOID CTreeNodeContainer::PageWalk(BOOLEAN Down) {
  CVerticalListContainer *list = FindEnclosingList();
  if (list == nullptr || list->ListContent == nullptr || list->Content == nullptr) return;
  CWidget *k = list->ListContent;
  INT32 viewport = list->Content->GetHeight();
  INT32 room = Down ? k->GetHeight() + k->GetY() - viewport : -k->GetY();
  if (room <= 0) return;
  INT32 page = room < viewport ? room : viewport;
  if (page == 0) return;
  INT32 target = Down ? k->GetY() - page : k->GetY() + page;
  CTreeNodeContainer *current = this;
  // Each step moves the focus one node; the walk ends at the page or when
  // no node is left (and at most once round the whole list).
  for (UINT32 guard = 0; (Down ? k->GetY() > target : k->GetY() < target) && guard < 0xFFFF; ++guard) {
    CWidget *next = Down ? current->NextTreeNode(0) : current->PrevTreeNode(0);
    CTreeNodeContainer *node = TreeNodeOf(next);
    if (node == nullptr) return;
    GetInputManager()->SetFocusInLists(next);
    current = node;
    RunDeferredCalls(GetDeferredCallList());
  }
}

BOOLEAN CTreeNodeContainer::OnKey(UINT32 Action) {
  switch (Action) {
    case KEY_ACTION_LEFT:
      if (!Expandable) return MapNavigationKey(Action);
      CollapseTreeNode();
      return TRUE;
    case KEY_ACTION_RIGHT:
      if (!Expandable) return MapNavigationKey(Action);
      ExpandTreeNode();
      return TRUE;
    case KEY_ACTION_UP: {
      CWidget *p = PrevTreeNode(0);
      if (p != nullptr) GetInputManager()->SetFocusInLists(p);
      return TRUE;
    }
    case KEY_ACTION_DOWN: {
      CWidget *n = NextTreeNode(0);
      if (n != nullptr) GetInputManager()->SetFocusInLists(n);
      return TRUE;
    }
    case KEY_ACTION_PAGE_UP:
      PageWalk(FALSE);
      return TRUE;
    case KEY_ACTION_PAGE_DOWN:
      PageWalk(TRUE);
      return TRUE;
    case KEY_ACTION_TAB:
      if (Widget != nullptr) Widget->PostCommandToParentControl(CMD_TAB);
      return TRUE;
    case KEY_ACTION_ENTER:
      if (GetItemCallback() != nullptr) ActivateTreeNode();
      return TRUE;
    default:
      return FALSE;
  }
}

VOID CTreeNodeContainer::OnCommand(UINT32 Code) {
  if (Widget == nullptr) return;
  CWidget *parent = Widget->GetParent();
  switch (Code) {
    case CMD_RELAYOUT:
      // The parent's children follow its layout's item order again (a
      // reordered row moves in the chain too), then are arranged.
      if (parent != nullptr && parent->GetLayout() != nullptr) {
        parent->GetLayout()->RelinkChildren(parent);
        for (CWidget *a = parent; a != nullptr; a = a->GetParent())
          if (a->GetOwner() != nullptr) {
            a->SendCommand(CMD_RELAYOUT);
            break;
          }
      }
      return;
    case CMD_UP: (VOID)OnKey(KEY_ACTION_UP); return;
    case CMD_DOWN: (VOID)OnKey(KEY_ACTION_DOWN); return;
    case CMD_ENSURE_VISIBLE:
    case CMD_TAB:
      Widget->PostCommandToParentControl(Code);
      return;
    case CMD_COLLAPSE:
    case CMD_EXPAND: {
      CVerticalListContainer *list = FindEnclosingList();
      if (list == nullptr) return;
      CWidget *first = list->ListContent != nullptr ? list->ListContent->GetFirstChild() : nullptr;
      while (first != nullptr && !first->IsVisible()) first = first->GetNextSibling();
      if (first == Widget) OnFocusGained();
      if (Code == CMD_COLLAPSE)
        CollapseTreeNode();
      else
        ExpandTreeNode();
      Widget->MarkForRender();
      return;
    }
    case EVT_CHILD_FOCUSED:
      if (Layout != nullptr)
        for (INT32 i = 0; i < Layout->ChildCount; ++i)
          if (Layout->Item(i) == LastFocusedWidget) {
            Layout->FocusedIndex = i;
            break;
          }
      Widget->SetFocusChild(LastFocusedWidget);
      LastFocusedWidget = Widget;
      Widget->PostCommandToParentControl(EVT_CHILD_FOCUSED);
      return;
    default:
      return;
  }
}
