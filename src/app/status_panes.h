// The main window's status bar as every front end draws it: four panes, the first three with
// texts, the fourth holding the progress bar. Code names a pane by its place from the left;
// the design's indicators (app/main_window_ids.h) name the same panes in the same order.
#pragma once

#include "app/main_window_ids.h"

namespace orvelo {

constexpr int kStatusPaneLink = 0;      // ID_INDICATOR_LINK
constexpr int kStatusPaneWhy = 1;       // ID_INDICATOR_WHY
constexpr int kStatusPaneTransfer = 2;  // ID_INDICATOR_TRANSFER
constexpr int kStatusPaneProgress = 3;  // ID_INDICATOR_PROGRESS
constexpr int kStatusPanes = 4;
// The panes that show a text: all but the progress bar's.
constexpr int kStatusTextPanes = kStatusPaneProgress;

static_assert(ID_INDICATOR_PROGRESS - ID_INDICATOR_LINK == kStatusPanes - 1,
              "one indicator per pane, in the panes' order");

}  // namespace orvelo
