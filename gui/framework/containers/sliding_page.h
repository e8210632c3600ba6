// The sliding page container: a page container whose children are pages
// shown in turn (banners and other rotating content). The page container's
// tick reports event 23 every period so that the page engine can move on;
// the arrow keys and Tab move the focus from page to page around a ring.
#pragma once

#include "gui/framework/containers/page_container.h"

class CSlidingPageContainer : public CPageContainer {
 public:
  explicit CSlidingPageContainer(CWidget *ParentWidget) : CPageContainer(ParentWidget) {}

  VOID OnCommand(UINT32 Code) override { SlidingPageCommand(Code); }
  VOID OnAnimationStarted(UINT32 Argument) override {}
  // A page change places the container between its start and end position,
  // and at its final position when the change ends.
  VOID OnAnimationStep(UINT32 Argument, double Progress) override;
  VOID OnAnimationFinished(UINT32 Argument) override;

  VOID SlidingPageCommand(UINT32 Code);

  INT32 PageStartX = 0, PageStartY = 0;
  INT32 PageEndX = 0, PageEndY = 0;
  INT32 PageFinalX = 0, PageFinalY = 0;
  UINT8 Moving = 0;
};
