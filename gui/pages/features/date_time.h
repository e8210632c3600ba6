// The date and time page: clicking the clock of the advanced mode opens six
// boxes (month, day, year, hour, minute, second) over EditedDate that follow
// the real-time clock once a second until the user edits one of them; Save
// writes the time with the runtime service SetTime, Cancel goes back.
#pragma once

#include "gui/pages/page_tree.h"

// The page's layout keys 40960 to 40986, node ids 40987 to 41013.
enum : UINT32 {
  DATE_TIME_KEY_ROOT = 40960,
  DATE_TIME_NODE_ROOT = 40987,
  DATE_TIME_NODE_MONTH = 40997,
  DATE_TIME_NODE_DAY = 41000,
  DATE_TIME_NODE_YEAR = 40994,
  DATE_TIME_NODE_HOUR = 41004,
  DATE_TIME_NODE_MINUTE = 41007,
  DATE_TIME_NODE_SECOND = 41010,
  DATE_TIME_NODE_SAVE = 41012,
  DATE_TIME_NODE_CANCEL = 41013,
};

#define DATE_TIME_PAGE_RECORDS 26
extern const PageLayoutRecord DateTimePageRecords[DATE_TIME_PAGE_RECORDS];
extern const LayoutPropertyRecord DateTimePageProperties[];
extern const UINT32 DateTimePagePropertyCount;

// The page's root (null until built).
extern WidgetNode *DateTimePageRoot;
// 1 while the boxes follow the clock.
extern UINT8 DateTimeLive;

// The clock's handler (the page's show routine): the time read again, the
// page built again and shown.
VOID OpenDateTimePageNow(NodeItem *Item);
VOID BuildDateTimePage();
// The page's periodic refresh: the clock read again while the page is live.
VOID OnDateTimeTick(NodeItem *Item);
// The boxes' handler: an edit stops the following of the clock.
VOID OnDateTimeEditState(NodeItem *Item);
// Save: SetTime with the page's time, then the page before.
VOID OnDateTimeApply(NodeItem *Item);
// Whether the item is the page's root (its timer's ticks are the page's).
BOOLEAN IsDateTimePageItem(const NodeItem *Item);

// Frees the page (the end of a stay; tests).
VOID ReleaseDateTimePage();
