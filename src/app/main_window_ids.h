// Identifiers of the main window that every front end and the programs that drive the window
// from outside share: its template, the tab control and the progress bar, the menu command that
// opens the firmware dialog and the status bar's panes (as the design's indicators name them).
// Plain #defines only: the resource compiler reads this file through win32/resource.h.
#pragma once

#define IDD_ORVELO_DIALOG 102
#define IDC_TAB 1000
#define IDC_PROGRESS 1004

// The menu command that opens the firmware dialog; the range up to ID_MENU_LAST is the menu's.
#define ID_MENU_UPDATE 1460
#define ID_MENU_LAST 1561

// The status bar's panes, left to right: the link, why the last download failed, the transfer
// (and the page's own news), the progress bar.
#define ID_INDICATOR_LINK 1200
#define ID_INDICATOR_WHY 1201
#define ID_INDICATOR_TRANSFER 1202
#define ID_INDICATOR_PROGRESS 1203
