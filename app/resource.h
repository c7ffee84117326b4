/*
 * Numbers the main window's controls and key commands, so that the template's entry and the code
 * that looks for it, as the zoom code does for IDC_PICTURE, mean the same one. Values must differ:
 * controls count from 1000 with gaps, commands from 0xE103.
 */
#pragma once
// Ids of the main window's controls.

constexpr int IDC_OPEN = 1000;
constexpr int IDC_PICTURE = 1001;
constexpr int IDC_CAMERA = 1002;
constexpr int IDC_FACE_SWAP = 1003;
constexpr int IDC_FILTER = 1005;
constexpr int IDC_SAVE = 1006;
constexpr int IDC_MOSAIC = 1009;
constexpr int IDC_OIL_PAINT = 1010;
constexpr int IDC_BRUSH_SIZE = 1011;
constexpr int IDC_SKIN_ONLY = 1012;
constexpr int IDC_ROTATE_LEFT = 1013;
constexpr int IDC_ROTATE_RIGHT = 1014;
constexpr int IDC_FLIP = 1015;
constexpr int IDC_CROP = 1016;

// Commands that only keys send.
constexpr int ID_FILE_SAVE_AS = 0xE103;
constexpr int ID_EDIT_UNDO = 0xE12B;
constexpr int ID_EDIT_REDO = 0xE12C;
constexpr int ID_VIEW_ZOOM_FIT = 0xE200;
constexpr int ID_VIEW_ZOOM_100 = 0xE201;
constexpr int ID_VIEW_ZOOM_200 = 0xE202;
constexpr int ID_VIEW_ZOOM_IN = 0xE203;
constexpr int ID_VIEW_ZOOM_OUT = 0xE204;
