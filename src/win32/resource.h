// Identifiers of the window's resources and controls, shared by orvelo.rc and the code (and by
// programs that drive the window from outside: they find its controls by these numbers).
// Plain #defines only: the resource compiler reads this file too.
#pragma once

// Dialog templates.
#define IDD_ABOUTBOX 100
#define IDD_ORVELO_DIALOG 102
#define IDD_PICTURE_PAGE 130
#define IDD_TEST_PAGE 131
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
// The status bar's panes: link, why the last download failed, transfer, progress bar.
#define ID_INDICATOR_LINK 1200
#define ID_INDICATOR_WHY 1201
#define ID_INDICATOR_TRANSFER 1202
#define ID_INDICATOR_PROGRESS 1203
// The menu command that opens the firmware dialog; the range up to 1561 is the menu's.
#define ID_MENU_UPDATE 1460
#define ID_MENU_LAST 1561

// Picture page 130.
#define IDC_PICTURE_KIND 1001
#define IDC_OPEN_PICTURE 1003
#define IDC_SEND_PICTURE 1004
#define IDC_SYNC_TIME 1005
#define IDC_FORMAT 1006
#define IDC_PICTURE_OR_TIME 1007
#define IDC_BUTTON6 1008
// The line under the preview: why the last picture was not used.
#define IDC_PICTURE_NOTE 1009
// The picture choices under the preview: the fit choice with its label, "smooth", the line
// about a GIF larger than the screen with its "fit to screen"; and the label over the
// simulated device's screen.
#define IDC_FIT_LABEL 1010
#define IDC_FIT_MODE 1011
#define IDC_SMOOTH 1012
#define IDC_GIF_LINE 1013
#define IDC_GIF_FIT 1014
#define IDC_DEVICE_LABEL 1015
// Fit's background colour: a swatch that opens the colour dialog.
#define IDC_BACKGROUND 1016
// The preview, made by the page over the area it chooses: it takes the keyboard focus, and
// the arrow keys move the crop.
#define IDC_PREVIEW 1017

// Test page 131: buttons 1003 to 1017.
#define IDC_TEST_FIRST 1003
#define IDC_TEST_LAST 1017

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
