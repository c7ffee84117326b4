#pragma once
// The camera window: the live picture of the chosen camera, live smoothing
// and filters, stills and video.
#include <chrono>
#include <functional>
#include <memory>
#include <opencv2/videoio.hpp>
#include <string>
#include <vector>

#include "camera/camera_devices.h"
#include "camera/camera_share.h"
#include "camera/live_chain.h"
#include "camera/live_effects.h"
#include "camera/picture_fit.h"
#include "camera/recording_sink.h"
#include "camera/share_sink.h"
#include "platform/dialog.h"
#include "platform/image_view.h"

class CameraDlg : public CDialogEx {
 public:
  explicit CameraDlg(CWnd* pParent = nullptr);
  ~CameraDlg() override;

  // The sources named on the command line, listed first, the first of them
  // shown unless another camera was chosen before: an index ("1"), a device
  // path (/dev/video2), or anything OpenCV's capture opens (a video file, a
  // GStreamer pipeline).
  void SetCameraSources(std::vector<std::string> sources) { m_cameraSources = std::move(sources); }
  // Where the system's cameras come from; by default libudev. Tests give a
  // list of their own.
  void SetVideoNodes(std::unique_ptr<VideoNodeSource> nodes) { m_videoNodes = std::move(nodes); }
  // Opens a chosen camera into `capture`, on the live chain's capture
  // thread. Tests put something else in the place of a device (a video
  // file, nothing at all); null for the usual way.
  using CameraOpener = std::function<void(cv::VideoCapture& capture, const CameraChoice& camera)>;
  void SetCameraOpener(CameraOpener opener) { m_openCamera = std::move(opener); }
  // Where "Share as a camera" writes; by default PipeWire and the chosen
  // v4l2loopback device. Tests give writers of their own.
  void SetShareWriters(ShareWriterMaker maker) { m_share.SetWriterMaker(std::move(maker)); }

  // The "Filter:" item chosen for the live picture, 0 for "None"; the main
  // window applies the same to a picture taken.
  int LiveFilter() const { return m_live.filter; }
  // The size at which the live filter ran on the last picture shown (the
  // camera's own: only the display is scaled), and `frame` scaled to it as
  // that picture was: where the main window runs the filter on a picture
  // taken, so that its lines and strokes have the weight they had live.
  cv::Size LiveSize() const;
  cv::Mat ScaledAsLive(const cv::Mat& frame) const { return ScaleLikeLive(frame, LiveSize()); }
  // Frames in the recording under way (or the last one), counting the
  // repeats that keep it in real time.
  int FramesWritten() const { return m_recording ? m_recording->FramesWritten() : m_nFramesWritten; }
  // The camera shown was opened and has not failed or been let go since.
  bool CameraOpened() const { return m_chain.Opened(); }
  LiveChain::Picture LivePicture() const { return m_chain.PictureState(); }
  // Further places for the live pictures, at the camera's own size, as
  // shown; they stay while the program runs, from one opening to the next.
  void AddFrameSink(std::shared_ptr<FrameSink> sink) { m_chain.AddSink(std::move(sink)); }
  void RemoveFrameSink(const FrameSink* sink) { m_chain.RemoveSink(sink); }

  void OnTakePicture();
  void OnCloseCamera();
  void OnLiveSmoothing();
  // "Skin only" checked: the smoothing keeps to the face's skin.
  void OnSkinOnly();
  void OnRecord();
  void OnCameraSelChange();
  void OnLiveFilterSelChange();
  void OnShareCamera();
  void OnShareTargetSelChange();

  CRect m_rcVideo;
  LiveEffects m_live;  // kept while the program runs, from one opening to the next
  cv::Mat m_matFrame;
  cv::VideoWriter m_writer;
  bool m_bRecording = false;
  cv::Mat m_matPicture;
  CStatic m_videoArea;
  CButton m_btnRecord;
  CComboBox m_comboCamera;
  CComboBox m_comboFilter;
  CButton m_checkSkinOnly;
  CButton m_checkShare;
  CComboBox m_comboShareTarget;

 protected:
  void DoDataExchange(CDataExchange* pDX) override;
  BOOL OnInitDialog() override;
  void OnSize(UINT nType, int cx, int cy) override;
  void OnTimer(UINT_PTR nIDEvent) override;
  bool OnCommand(int id, UINT notification) override;
  void OnDestroy() override;

 private:
  // Lists the cameras present; the live one stays chosen while it is there.
  void ListCameras();
  // Opens item `index` of the list, or the first capture device when the
  // list is empty.
  void OpenCamera(int index);
  // Places the picture area: the camera's shape, as large as fits the middle
  // of the window, centred there.
  void FitPictureArea();
  void ReportNoCamera();
  // The loopback devices present offered in "Share to:", which shows only
  // when there is one; the one chosen stays chosen while it is there.
  void ListShareTargets(const std::vector<VideoNode>& nodes);
  void UpdateShareTargets();
  bool Sharing() const { return m_checkShare.GetCheck() == BST_CHECKED; }
  // The share in the chain while the switch is on, out of it and its
  // streams ended while it is off or the window is gone.
  void StartSharing();
  void StopSharing();
  // Takes the newest picture, or reports that none comes; waits for a
  // camera's first picture without holding the window.
  void FinishTakingPicture();
  // Some camera is listed or open, though it may give no picture.
  bool CameraFound() const;
  // Opens the writer on a new temporary file beside the recording's file.
  void StartRecordingFile();
  // Closes the writer and, when the file is whole and holds a frame, puts
  // it in place of the recording's file.
  enum class Finished { Saved, Empty, Failed };
  Finished FinishRecordingFile(std::string* error);
  // The recording gets no more pictures; its writer stays open.
  void DetachRecording();
  // Closes the writer and throws its file away.
  void DiscardRecordingFile();
  void ReleaseRecordingLock();

  std::vector<std::string> m_cameraSources;
  std::unique_ptr<VideoNodeSource> m_videoNodes;
  std::vector<CameraChoice> m_cameras;  // as the camera list shows them
  CameraOpener m_openCamera;
  std::string m_strLiveCamera;  // identity of the camera shown; empty for none chosen
  cv::Size m_sourceSize;        // of the camera's pictures; empty until known
  CameraShare m_share;
  std::shared_ptr<ShareSink> m_shareSink;  // in the chain while sharing
  std::vector<VideoNode> m_loopbacks;  // as "Share to:" lists them after "PipeWire"
  std::string m_strShareDevice;        // the loopback device chosen; empty for PipeWire alone
  cv::Size m_liveSize;          // of the last live picture; empty until one is shown
  ImageView m_view;  // "video", in the picture area
  cv::Size m_writerSize;
  std::string m_strRecordingTemp;    // being written; empty when no recording is open
  int m_nRecordingLock = -1;         // holds the lock on it (CreateLockedTemporary)
  std::string m_strRecordingTarget;  // what it replaces when it is finished
  std::string m_strRecordingError;   // why the last recording could not start
  bool m_bRecordingStarted = false;  // "Record" was pressed since the last "Stop"
  int m_nFramesWritten = 0;
  std::shared_ptr<RecordingSink> m_recording;  // in the chain while the writer is open
  bool m_bNotOpenedReported = false;
  bool m_bNoCameraReported = false;
  bool m_bTakePending = false;  // "Take a Picture" waits for the camera's first picture
  // Declared last, ended first: its sinks write into the members above.
  LiveChain m_chain;
};
