/*
 * Numbers by which the camera dialog's template ties each control to its layout entry, so no two
 * may match.
 */
#pragma once
// Ids of the camera window's controls.

constexpr int IDC_LIVE_SMOOTHING = 1000;
constexpr int IDC_RECORD = 1002;
constexpr int IDC_VIDEO = 1003;
constexpr int IDC_CAMERA_LIST = 1004;
constexpr int IDC_LIVE_FILTER = 1005;
constexpr int IDC_LIVE_SKIN_ONLY = 1006;
constexpr int IDC_SHARE_CAMERA = 1007;
constexpr int IDC_SHARE_TARGET_LABEL = 1008;
constexpr int IDC_SHARE_TARGET = 1009;
