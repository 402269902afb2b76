// Identifiers of the window's resources and controls, shared by orvelo.rc and the code (and by
// programs that drive the window from outside: they find its controls by these numbers).
// Plain #defines only: the resource compiler reads this file too. The pages' own identifiers
// and those of the dialogs are shared with the other front ends, in app/page_control_ids.h.
#pragma once

#include "app/page_control_ids.h"

// The program's icon and the tab image (24 pixels; 48 for screens of twice the density).
#define IDR_MAINFRAME 128
#define IDB_TAB_IMAGE 129
#define IDB_TAB_IMAGE_48 134
// The About item of the system menu.
#define IDS_ABOUTBOX 101
#define IDM_ABOUTBOX 0x0010

// The main window's status bar; its template, tab, progress bar, menu command and panes, which
// every front end shares, are in app/main_window_ids.h.
#define IDC_STATUS_BAR 0xE801
#include "app/main_window_ids.h"
