// Page containers: a page's rows and how the arrow keys and Tab move the
// focus among them (eight navigation modes), the slide in from the right or
// the fade out, and a refresh timer that calls the page's item callback.
// The setup variant hands Left and Right to its tab bar and tells its item
// callback which item is focused inside its pages.
#pragma once

#include "gui/framework/containers/class_tags.h"
#include "gui/framework/controls/control.h"
#include "gui/framework/timer.h"

#define PAGE_SLIDE_MS 400
#define PAGE_SLIDE_ARGUMENT 1
#define PAGE_EVENT_REFRESH 23
#define PAGE_EVENT_FOCUSED_ITEM 30

enum : UINT32 {
  PAGE_NAV_WRAP = 0,
  PAGE_NAV_PASS_AT_ENDS = 1,
  PAGE_NAV_HORIZONTAL = 2,
  PAGE_NAV_DOWN_OUT = 3,
  PAGE_NAV_UP_OUT = 4,
  PAGE_NAV_VERTICAL_OUT = 5,
  PAGE_NAV_VERTICAL_DROPPED = 6,
  PAGE_NAV_PASS_ALL = 7,
};

// False from the start of a page slide until it has finished: the page
// engine refreshes its nodes only while it is true.
extern BOOLEAN RefreshEnabled;

class CPageContainer : public CControl, public CTimerObject {
 public:
  explicit CPageContainer(CWidget *ParentWidget);
  ~CPageContainer() override;

  BOOLEAN OnKey(UINT32 Action) override { return PageContainerKey(Action); }
  VOID OnTimer(UINT32 Argument) override { OnPageTimer(); }
  VOID OnTimerTick() override { OnPageTimer(); }
  VOID OnCommand(UINT32 Code) override { PageContainerCommand(Code); }
  VOID ApplyProperties(LayoutPropertyNode *List) override;
  CWidget *GetInnerWidget() override { return Widget; }
  VOID OnAnimationStep(UINT32 Argument, double Progress) override;
  VOID OnAnimationFinished(UINT32 Argument) override;

  VOID StartPageSlide();
  VOID OnPageSlideStep(double Progress);
  VOID OnPageSlideFinished();
  VOID OnPageTimer();
  BOOLEAN PageContainerKey(UINT32 Action);
  VOID PageContainerCommand(UINT32 Code);

  INT32 SlideStartX = 0, SlideStartY = 0, SlideEndX = 0, SlideEndY = 0;
  INT32 HomeX = 0, HomeY = 0;
  INT32 StoredX = -1, StoredY = -1;
  CAnimation *SlideAnimation = nullptr;
  UINT32 NavigationMode = PAGE_NAV_PASS_AT_ENDS;
  UINT32 RefreshTimer = 0;  // 0: none (a real handle carries the bank-2 flag)
  UINT8 FadeOut = 0;

 protected:
  // The command guards: the view widget is not the desktop's and has a parent.
  BOOLEAN CommandsAccepted();
  VOID OnChildFocused(BOOLEAN UpdateHighlight);
  // Moves the focus to the nearest child before (Backwards) or after the
  // focus child that has something focusable inside; with Wrap the search
  // goes on from the other end, once round. FALSE when nothing was found.
  BOOLEAN MoveAmongChildren(BOOLEAN Backwards, BOOLEAN Wrap);
  BOOLEAN Wraps();
};

class CZorvSetupPageContainer : public CPageContainer {
 public:
  explicit CZorvSetupPageContainer(CWidget *ParentWidget);
  BOOLEAN OnKey(UINT32 Action) override { return FALSE; }
  VOID OnCommand(UINT32 Code) override { SetupPageCommand(Code); }
  VOID SetupPageCommand(UINT32 Code);
};
