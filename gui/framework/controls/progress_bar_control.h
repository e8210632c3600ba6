// The progress bar (layout type 1012): a white track with an orange bar
// whose width is the value's share of a total (0 counts as 100), at most the
// whole track.
#pragma once

#include "gui/framework/controls/control.h"

#define PROGRESS_TRACK_COLOUR 0xFFFFFFFFu
#define PROGRESS_BAR_COLOUR 0xFFF08040u

class CProgressBarControl : public CControl {
 public:
  explicit CProgressBarControl(CWidget *ParentWidget);
  ~CProgressBarControl() override = default;

  VOID OnWidthChanged() override;
  VOID OnHeightChanged() override;
  VOID ApplyProperties(LayoutPropertyNode *List) override;
  VOID SetValueStyle(INT32 Style) override;
  // Data: the value (its first 32 bits); Length: the total.
  VOID SetBoundData(VOID *Data, UINT32 Length) override;
  VOID SetControlState(INT32 NewState) override;

  // The share of Value in Total as a whole percentage, 0 to 100 (a total of
  // 0 counts as 100).
  static UINT32 Percent(UINT32 Value, UINT32 Total);

  CWidget *Bar = nullptr;
  INT64 Minimum = 0, Maximum = 0;
};
