#pragma once
// The camera window: the live picture, live smoothing, stills and video.
#include <chrono>
#include <functional>
#include <opencv2/videoio.hpp>
#include <string>

#include "platform/dialog.h"
#include "platform/image_view.h"

class CameraDlg : public CDialogEx {
 public:
  explicit CameraDlg(CWnd* pParent = nullptr);
  ~CameraDlg() override;

  // Opens the camera into `capture`; by default capture device 0. Tests
  // put another source (a video file, a test pipeline) in its place.
  using CameraOpener = std::function<void(cv::VideoCapture& capture)>;
  void SetCameraOpener(CameraOpener opener) { m_openCamera = std::move(opener); }
  // The camera by what a user names: an index ("1"), a device path
  // (/dev/video2), or anything OpenCV's capture opens (a video file, a
  // GStreamer pipeline).
  void SetCameraSource(const std::string& source);

  void OnTakePicture();
  void OnCloseCamera();
  void OnLiveSmoothing();
  void OnRecord();

  CRect m_rcVideo;
  cv::VideoCapture m_capture;
  bool m_bSmooth = false;
  cv::Mat m_matFrame;
  cv::VideoWriter m_writer;
  bool m_bRecording = false;
  cv::Mat m_matPicture;
  CStatic m_videoArea;
  CButton m_btnRecord;

 protected:
  void DoDataExchange(CDataExchange* pDX) override;
  BOOL OnInitDialog() override;
  void OnSize(UINT nType, int cx, int cy) override;
  void OnTimer(UINT_PTR nIDEvent) override;
  bool OnCommand(int id, UINT notification) override;
  void OnDestroy() override;

 private:
  void OpenCamera();
  void RecordFrame();
  void ReportNoCamera();
  // Opens the writer on a new temporary file beside the recording's file.
  void StartRecordingFile();
  // Closes the writer and, when the file is whole and holds a frame, puts
  // it in place of the recording's file.
  enum class Finished { Saved, Empty, Failed };
  Finished FinishRecordingFile(std::string* error);
  // Closes the writer and throws its file away.
  void DiscardRecordingFile();
  void ReleaseRecordingLock();

  CameraOpener m_openCamera;
  ImageView m_view;  // "video", in the picture area
  cv::Size m_writerSize;
  std::string m_strRecordingTemp;    // being written; empty when no recording is open
  int m_nRecordingLock = -1;         // holds the lock on it (CreateLockedTemporary)
  std::string m_strRecordingTarget;  // what it replaces when it is finished
  std::string m_strRecordingError;   // why the last recording could not start
  bool m_bRecordingStarted = false;  // "Record" was pressed since the last "Stop"
  int m_nFramesWritten = 0;
  std::chrono::steady_clock::time_point m_recordingStart;
  bool m_bNotOpenedReported = false;
  bool m_bNoCameraReported = false;
};

// Where recordings go: the documents folder followed by "/Video.avi"; with
// `createFolder` false, "" when that folder does not exist yet.
std::string GetDocumentsFolder();
std::string RecordingPath(bool createFolder = true);
