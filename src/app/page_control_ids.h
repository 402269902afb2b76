// The template and control identifiers of the pages and the dialogs: the numbers by which the
// Windows templates, the Qt templates (each widget's "controlId" property), the browser page
// (data-template, data-id) and programs that drive the windows from outside find a control.
// Plain #defines only: the resource compiler reads this file too, through win32/resource.h.
// What each control of a page is and says stands in app/page_controls.h; the firmware dialog's
// texts come from its model (app/firmware_dialog_model.h), the About box's from
// app/texts/window_texts.h.
#pragma once

// Dialog templates.
#define IDD_PICTURE_PAGE 130
#define IDD_TEST_PAGE 131
#define IDD_FIRMWARE_DIALOG 133
#define IDD_ABOUTBOX 100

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
// The preview, made by the page over the area it chooses (no control of the templates): it
// takes the keyboard focus, and the arrow keys move the crop.
#define IDC_PREVIEW 1017

// Test page 131: fifteen buttons, 1003 to 1017, in the order of their requests.
#define IDC_TEST_FIRST 1003
#define IDC_TEST_LAST 1017

// Port and firmware dialog 133.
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
// Its OK button is the system's IDOK, 1.
