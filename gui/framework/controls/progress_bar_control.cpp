#include "gui/framework/controls/progress_bar_control.h"

#include "gui/framework/bound_value.h"
#include "support/base_lib.h"

namespace {

INT32 NotBelowZero(INT32 V) { return V < 0 ? 0 : V; }

template <class RECORD>
VOID ReadLimits(const VOID *Record, INT64 *Minimum, INT64 *Maximum) {
  const RECORD *r = static_cast<const RECORD *>(Record);
  *Minimum = (INT64)r->Minimum;
  *Maximum = (INT64)r->Maximum;
}

}  // namespace

CProgressBarControl::CProgressBarControl(CWidget *ParentWidget) : CControl(ParentWidget) {
  if (Widget != nullptr) Widget->SetBackgroundColor(PROGRESS_TRACK_COLOUR);
  if (Content == nullptr) return;
  Bar = new CWidget(Content);
  if (Bar == nullptr) return;
  Bar->SetX(1);
  Bar->SetY(1);
  Bar->SetWidth(2);
  Bar->SetVisible(1);
}

// Sizes never go below 0, however small the view.
VOID CProgressBarControl::OnWidthChanged() {
  if (Widget == nullptr || Content == nullptr) return;
  Content->SetWidth(NotBelowZero(Widget->GetWidth() - 2 * InsetX));
  if (Bar != nullptr) Bar->SetWidth(NotBelowZero(Content->GetWidth() - 1));
}

VOID CProgressBarControl::OnHeightChanged() {
  if (Widget == nullptr || Content == nullptr) return;
  Content->SetHeight(NotBelowZero(Widget->GetHeight() - 2 * InsetY));
  if (Bar != nullptr) Bar->SetHeight(NotBelowZero(Content->GetHeight() - 2));
}

VOID CProgressBarControl::ApplyProperties(LayoutPropertyNode *List) {
  CControl::ApplyProperties(List);
  if (Bar != nullptr && BackgroundColours[STATE_NORMAL] != 0) Bar->SetBackgroundColor(BackgroundColours[STATE_NORMAL]);
}

VOID CProgressBarControl::SetValueStyle(INT32 Style) {
  CControl::SetValueStyle(Style);
  if (BoundValue == nullptr) return;
  switch (*static_cast<const UINT32 *>(BoundValue)) {
    case BOUND_DATA_INT8: ReadLimits<BOUND_LIMITS_INT8>(BoundValue, &Minimum, &Maximum); break;
    case BOUND_DATA_INT16: ReadLimits<BOUND_LIMITS_INT16>(BoundValue, &Minimum, &Maximum); break;
    case BOUND_DATA_INT32: ReadLimits<BOUND_LIMITS_INT32>(BoundValue, &Minimum, &Maximum); break;
    case BOUND_DATA_INT64: ReadLimits<BOUND_LIMITS_INT64>(BoundValue, &Minimum, &Maximum); break;
    case BOUND_DATA_UINT8: ReadLimits<BOUND_LIMITS_UINT8>(BoundValue, &Minimum, &Maximum); break;
    case BOUND_DATA_UINT16: ReadLimits<BOUND_LIMITS_UINT16>(BoundValue, &Minimum, &Maximum); break;
    case BOUND_DATA_UINT32: ReadLimits<BOUND_LIMITS_UINT32>(BoundValue, &Minimum, &Maximum); break;
    case BOUND_DATA_UINT64: ReadLimits<BOUND_LIMITS_UINT64>(BoundValue, &Minimum, &Maximum); break;
    default: break;  // no numeric limits
  }
}

UINT32 CProgressBarControl::Percent(UINT32 Value, UINT32 Total) {
  if (Total == 0) Total = 100;
  // In 64 bits: value x 100 does not wrap; past the total the bar is full.
  UINT64 percent = (UINT64)Value * 100u / Total;
  return percent > 100u ? 100u : (UINT32)percent;
}

VOID CProgressBarControl::SetBoundData(VOID *Data, UINT32 Length) {
  CControl::SetBoundData(Data, Length);
  if (Bar == nullptr) return;
  if (ValueData != nullptr && Widget != nullptr) {
    Bar->SetVisible(1);
    const UINT64 track = (UINT64)NotBelowZero(Widget->GetWidth() - 2);
    const UINT64 width = track * Percent(ReadU32(ValueData), Length) / 100u;
    Bar->SetWidth((INT32)(float)width);
  }
  Bar->SetBackgroundColor(PROGRESS_BAR_COLOUR);
}

VOID CProgressBarControl::SetControlState(INT32 NewState) {
  CControl::SetControlState(NewState);
  if (NewState == CONTROL_DISABLED && Bar != nullptr && BackgroundColours[STATE_DISABLED] != 0)
    Bar->SetBackgroundColor(BackgroundColours[STATE_DISABLED]);
}
