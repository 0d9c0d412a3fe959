// Identifiers of the about dialog and its bitmap in the resource library
// "resources.dll" beside the effects library. Plain macros: the resource
// compiler reads this file too.
#pragma once

#define TW_IDD_ABOUT 115
#define TW_IDB_WEB_BUTTON 237

#define TW_IDC_HELP 9
#define TW_IDC_KNOBS_DRAG_VERTICAL 230
#define TW_IDC_CROP_OVERSCAN 231
#define TW_IDC_WEB_BUTTON 232
#define TW_IDC_PRODUCT_NAME 234
#define TW_IDC_VERSION 1002
#define TW_IDC_OPTIONS 1004
#define TW_IDC_NOTICE 1023
