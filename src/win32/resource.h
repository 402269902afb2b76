// Identifiers of the window's resources and controls, shared by orvelo.rc and the code (and by
// programs that drive the window from outside: they find its controls by these numbers).
// Plain #defines only: the resource compiler reads this file too. The pages' own identifiers
// are shared with the Qt window, in app/page_control_ids.h.
#pragma once

#include "app/page_control_ids.h"

// Dialog templates.
#define IDD_ABOUTBOX 100
#define IDD_ORVELO_DIALOG 102
#define IDD_FIRMWARE_DIALOG 133

// The program's icon and the tab image (24 pixels; 48 for screens of twice the density).
#define IDR_MAINFRAME 128
#define IDB_TAB_IMAGE 129
#define IDB_TAB_IMAGE_48 134
// The About item of the system menu.
#define IDS_ABOUTBOX 101
#define IDM_ABOUTBOX 0x0010

// Main window 102.
#define IDC_TAB 1000
#define IDC_PROGRESS 1004
#define IDC_STATUS_BAR 0xE801
// The menu command and the status bar's panes, which every front end shares.
#include "app/main_window_ids.h"

// Firmware dialog 133.
#define IDC_PORT_LIST 1001
#define IDC_PORT_LABEL 1002
#define IDC_OPEN_PORT 1003
#define IDC_CLOSE_PORT 1004
#define IDC_OPEN_FIRMWARE 1005
#define IDC_SEND_FIRMWARE 1006
#define IDC_PORT_GROUP 1007
#define IDC_FIRMWARE_GROUP 1008
// The chosen firmware file's name, and why a choice was not taken.
#define IDC_FIRMWARE_FILE 1009
#define IDC_FIRMWARE_NOTE 1010

// About box 100.
#define IDC_ABOUT_ICON 1100
#define IDC_ABOUT_VERSION 1101
#define IDC_ABOUT_LICENCE 1102
