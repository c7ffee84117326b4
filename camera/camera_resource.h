#pragma once
// Ids of the camera window's controls.

constexpr int IDC_LIVE_SMOOTHING = 1000;
constexpr int IDC_RECORD = 1002;
constexpr int IDC_VIDEO = 1003;
