#include "camera/camera_dlg.h"

#include <unistd.h>

#include <opencv2/imgproc.hpp>

#include "camera/camera_resource.h"
#include "camera/camera_template.h"
#include "camera/picture_fit.h"
#include "camera/recording_file.h"
#include "effect_table/effect_table.h"
#include "imageio/image_io.h"
#include "platform/desktop.h"
#include "platform/settings.h"
#include "platform/window_look.h"

namespace {

const DialogAction<CameraDlg> kActions[] = {
    {IDOK, BN_CLICKED, &CameraDlg::OnTakePicture},
    {IDCANCEL, BN_CLICKED, &CameraDlg::OnCloseCamera},
    {IDC_LIVE_SMOOTHING, BN_CLICKED, &CameraDlg::OnLiveSmoothing},
    {IDC_LIVE_SKIN_ONLY, BN_CLICKED, &CameraDlg::OnSkinOnly},
    {IDC_RECORD, BN_CLICKED, &CameraDlg::OnRecord},
    {IDC_CAMERA_LIST, CBN_SELCHANGE, &CameraDlg::OnCameraSelChange, "switch to the camera"},
    {IDC_LIVE_FILTER, CBN_SELCHANGE, &CameraDlg::OnLiveFilterSelChange, "choose the live filter"},
    {IDC_SHARE_CAMERA, BN_CLICKED, &CameraDlg::OnShareCamera, "share the camera"},
    {IDC_SHARE_TARGET, CBN_SELCHANGE, &CameraDlg::OnShareTargetSelChange, "choose where the camera is shared"},
};

constexpr UINT_PTR kFrameTimer = 1;
constexpr UINT kFramePeriodMs = 50;
constexpr double kRecordingFps = 20.0;  // one frame for each tick's 50 ms

// The camera chosen last, by an identity that outlives its /dev number.
const char kChosenCamera[] = "camera/chosen";
// "Share as a camera" stays as it was left, for the next start.
const char kShareCamera[] = "camera/share";

const char* const kNoPictureMessage =
    "No picture comes from the camera. Check that it is connected and not in use by another "
    "program, or choose another camera in the list.";
// Nothing listed and no capture device opened: there is nothing to check or
// choose, and reopening the window lists a camera plugged in meanwhile.
const char* const kNoCameraMessage = "No camera was found. Connect one and open the camera window again.";

bool IsIndex(const std::string& source) {
  return !source.empty() && source.size() < 6 && source.find_first_not_of("0123456789") == std::string::npos;
}

// A PipeWire camera through GStreamer's element for it, converted to what
// OpenCV reads. The reader keeps only the newest picture.
std::string PipeWireCameraPipeline(const std::string& nodeName) {
  std::string quoted;
  for (char c : nodeName) {
    if (c == '"' || c == '\\') quoted += '\\';
    quoted += c;
  }
  return "pipewiresrc target-object=\"" + quoted +
         "\" ! videoconvert ! video/x-raw,format=BGR ! appsink drop=true max-buffers=1 sync=false";
}

// A GStreamer pipeline given as a source: asking it for another size
// restarts it, which it does not survive.
bool IsPipeline(const std::string& source) { return source.find('!') != std::string::npos; }

void OpenCameraSource(cv::VideoCapture& capture, const CameraChoice& camera) {
  if (camera.pipewire) {
    capture.open(PipeWireCameraPipeline(camera.source), cv::CAP_GSTREAMER);
  } else if (camera.device) {
    capture.open(camera.source, cv::CAP_V4L2);
  } else if (IsIndex(camera.source)) {
    capture.open(std::stoi(camera.source));
  } else {
    capture.open(camera.source);
  }
}

}  // namespace

CameraDlg::CameraDlg(CWnd* pParent)
    : CDialogEx(CameraDialogTemplate(), pParent), m_view("video") {}

// A recording still open when the program ends is kept, as a closed file.
CameraDlg::~CameraDlg() {
  if (!m_strRecordingTemp.empty()) FinishRecordingFile(nullptr);
}

void CameraDlg::DoDataExchange(CDataExchange* pDX) {
  CDialogEx::DoDataExchange(pDX);
  DDX_Control(pDX, IDC_VIDEO, m_videoArea);
  DDX_Control(pDX, IDC_RECORD, m_btnRecord);
  DDX_Control(pDX, IDC_CAMERA_LIST, m_comboCamera);
  DDX_Control(pDX, IDC_LIVE_FILTER, m_comboFilter);
  DDX_Control(pDX, IDC_LIVE_SKIN_ONLY, m_checkSkinOnly);
  DDX_Control(pDX, IDC_SHARE_CAMERA, m_checkShare);
  DDX_Control(pDX, IDC_SHARE_TARGET, m_comboShareTarget);
}

bool CameraDlg::OnCommand(int id, UINT notification) {
  return DispatchAction(this, kActions, id, notification);
}

BOOL CameraDlg::OnInitDialog() {
  m_bNoCameraReported = false;
  m_sourceSize = cv::Size();
  m_liveSize = cv::Size();
  CDialogEx::OnInitDialog();
  m_comboFilter.AddString(fx::kNoFilterItem);
  for (const fx::Effect* filter : fx::FilterListEffects()) m_comboFilter.AddString(filter->listItem);
  m_comboFilter.SetCurSel(m_live.filter);
  m_checkSkinOnly.SetCheck(m_live.skinOnly ? BST_CHECKED : BST_UNCHECKED);
  m_videoArea.GetWindowRect(&m_rcVideo);
  ScreenToClient(&m_rcVideo);
  m_view.Create(m_rcVideo.Width(), m_rcVideo.Height());
  ShowWindow(SW_SHOWMAXIMIZED);
  SetBackgroundColor(kWindowBackground, TRUE);
  m_view.Embed(m_videoArea);
  if (!m_videoNodes) m_videoNodes = SystemVideoNodes();
  m_checkShare.SetCheck(ReadSetting(kShareCamera) == "1" ? BST_CHECKED : BST_UNCHECKED);
  m_strLiveCamera.clear();
  ListCameras();
  const int chosen = DefaultCamera(m_cameras, ReadSetting(kChosenCamera));
  m_comboCamera.SetCurSel(chosen);
  OpenCamera(chosen);
  return TRUE;
}

// The view outlives the window: it goes back to its hidden frame, ready
// for the next opening. The shared camera goes with the window, whichever
// way it closes: its stream ends and its node leaves PipeWire.
void CameraDlg::OnDestroy() {
  m_share.Stop();
  m_view.Release();
}

void CameraDlg::OnSize(UINT, int, int) { FitPictureArea(); }

void CameraDlg::FitPictureArea() {
  if (!m_videoArea.IsWindow()) return;
  const CRect m = MiddleOf(*this);
  const cv::Rect middle(m.left, m.top, m.Width(), m.Height());
  // Until the camera's first picture says otherwise, the whole middle.
  const cv::Rect fitted = FitCentred(m_sourceSize.empty() ? middle.size() : m_sourceSize, middle);
  if (fitted.empty()) return;
  m_videoArea.MoveWindow(fitted.x, fitted.y, fitted.width, fitted.height, TRUE);
  m_rcVideo = CRect(fitted.x, fitted.y, fitted.x + fitted.width, fitted.y + fitted.height);
  m_view.Resize(fitted.width, fitted.height);
}

void CameraDlg::ListCameras() {
  const std::vector<VideoNode> nodes = m_videoNodes ? m_videoNodes->Nodes() : std::vector<VideoNode>();
  ListShareTargets(nodes);
  m_cameras = CameraChoices(m_cameraSources, nodes);
  m_comboCamera.ResetContent();
  for (const CameraChoice& camera : m_cameras) m_comboCamera.AddString(camera.name);
  if (m_strLiveCamera.empty()) return;
  const int live = FindCamera(m_cameras, m_strLiveCamera);
  m_comboCamera.SetCurSel(live);
  if (live >= 0) return;
  // The camera shown was unplugged: the picture stops, as it does when a
  // camera fails, and the next tick says so. A recording goes on, waiting
  // for another camera.
  m_capture.release();
  m_strLiveCamera.clear();
}

void CameraDlg::OpenCamera(int index) {
  m_capture.release();
  m_sourceSize = cv::Size();
  m_sourceFps = 0;
  m_bNoCameraReported = false;
  // Nothing listed (no udev here): the first capture device, as ever.
  CameraChoice firstDevice;
  firstDevice.source = "0";
  const bool listed = index >= 0 && index < static_cast<int>(m_cameras.size());
  const CameraChoice& camera = listed ? m_cameras[index] : firstDevice;
  m_strLiveCamera = camera.identity;
  (m_openCamera ? m_openCamera : OpenCameraSource)(m_capture, camera);
  // Ticks start again: a picture that kept failing had stopped them.
  SetTimer(kFrameTimer, kFramePeriodMs);
  if (!m_capture.isOpened()) return;
  // Asked once it is open: a request before opening is forgotten. A
  // PipeWire camera comes at the size PipeWire gives, its own.
  if (!camera.pipewire && !IsPipeline(camera.source)) {
    m_capture.set(cv::CAP_PROP_FRAME_WIDTH, 800);
    m_capture.set(cv::CAP_PROP_FRAME_HEIGHT, 600);
  }
  m_sourceFps = m_capture.get(cv::CAP_PROP_FPS);
  const cv::Size size(static_cast<int>(m_capture.get(cv::CAP_PROP_FRAME_WIDTH)),
                      static_cast<int>(m_capture.get(cv::CAP_PROP_FRAME_HEIGHT)));
  if (size.width > 0 && size.height > 0) m_sourceSize = size;
  FitPictureArea();
}

void CameraDlg::OnCameraSelChange() {
  const int index = m_comboCamera.GetCurSel();
  if (index < 0 || index >= static_cast<int>(m_cameras.size())) return;
  if (m_cameras[index].identity == m_strLiveCamera && m_capture.isOpened()) return;
  WriteSetting(kChosenCamera, m_cameras[index].identity);
  OpenCamera(index);
}

void CameraDlg::OnLiveFilterSelChange() {
  const int index = m_comboFilter.GetCurSel();
  if (index < 0 || index > static_cast<int>(fx::FilterListEffects().size())) return;
  m_live.filter = index;
  // Ticks start again: a filter that kept failing had stopped them.
  SetTimer(kFrameTimer, kFramePeriodMs);
}

void CameraDlg::ReportNoCamera() {
  if (m_bNoCameraReported) return;
  m_bNoCameraReported = true;  // before the box: ticks go on while it is open
  MessageBox(CameraFound() ? kNoPictureMessage : kNoCameraMessage);
}

bool CameraDlg::CameraFound() const { return !m_cameras.empty() || m_capture.isOpened(); }

void CameraDlg::OnTimer(UINT_PTR) {
  // Cameras plugged in or out show in the list within a tick.
  if (m_videoNodes && m_videoNodes->Changed()) ListCameras();
  cv::Mat frame;
  if (!m_capture.isOpened() || !m_capture.read(frame) || frame.empty()) {
    ReportNoCamera();
    return;
  }
  if (frame.size() != m_sourceSize) {
    m_sourceSize = frame.size();
    FitPictureArea();
  }
  CRect area;
  m_videoArea.GetClientRect(&area);
  const cv::Size areaSize(area.Width(), area.Height());
  if (Sharing()) {
    // Shared at the camera's own size, minimised or not; the window shows
    // that same picture, scaled to its area.
    const cv::Mat processed = m_live.Apply(frame);
    m_share.Feed(processed, m_sourceFps);
    if (areaSize.empty()) return;
    m_liveSize = frame.size();
    m_matFrame = ScaleLikeLive(processed, areaSize);
  } else {
    if (areaSize.empty()) return;
    const cv::Mat fitted = ScaleLikeLive(frame, areaSize);
    m_liveSize = fitted.size();
    m_matFrame = m_live.Apply(fitted);
  }
  m_view.Show(m_matFrame);
  if (m_bRecording) RecordFrame();
}

cv::Size CameraDlg::LiveSize() const {
  if (!m_liveSize.empty()) return m_liveSize;
  // No picture shown yet: the size the first would have had.
  return cv::Size(m_rcVideo.Width(), m_rcVideo.Height());
}

void CameraDlg::OnTakePicture() {
  cv::Mat picture;
  if (!m_capture.isOpened() || !m_capture.read(picture) || picture.empty()) {
    MessageBox(CameraFound() ? "No picture was taken: the camera gives no picture."
                             : "No picture was taken: no camera was found.");
    return;
  }
  m_matPicture = picture;
  m_share.Stop();
  m_capture.release();
  OnOK();
}

void CameraDlg::OnCloseCamera() {
  m_share.Stop();
  m_capture.release();
  OnCancel();
}

void CameraDlg::OnShareCamera() {
  WriteSetting(kShareCamera, Sharing() ? "1" : "0");
  if (!Sharing()) m_share.Stop();
  // Ticks start again: a picture that kept failing had stopped them.
  SetTimer(kFrameTimer, kFramePeriodMs);
}

void CameraDlg::ListShareTargets(const std::vector<VideoNode>& nodes) {
  m_loopbacks = LoopbackOutputs(nodes);
  m_comboShareTarget.ResetContent();
  m_comboShareTarget.AddString("PipeWire");
  int chosen = 0;
  for (std::size_t i = 0; i < m_loopbacks.size(); ++i) {
    const VideoNode& device = m_loopbacks[i];
    m_comboShareTarget.AddString("PipeWire and " + (device.name.empty() ? device.path : device.name + " (" + device.path + ")"));
    if (device.path == m_strShareDevice) chosen = static_cast<int>(i) + 1;
  }
  m_comboShareTarget.SetCurSel(chosen);
  const int show = m_loopbacks.empty() ? SW_HIDE : SW_SHOW;
  m_comboShareTarget.ShowWindow(show);
  if (CWnd* label = GetDlgItem(IDC_SHARE_TARGET_LABEL)) label->ShowWindow(show);
  // The device chosen was unplugged: PipeWire alone goes on.
  if (chosen == 0) m_strShareDevice.clear();
  UpdateShareTargets();
}

void CameraDlg::OnShareTargetSelChange() {
  const int index = m_comboShareTarget.GetCurSel();
  m_strShareDevice = index > 0 && index <= static_cast<int>(m_loopbacks.size()) ? m_loopbacks[index - 1].path : "";
  UpdateShareTargets();
}

void CameraDlg::UpdateShareTargets() {
  std::vector<ShareTarget> targets{ShareTarget{}};
  if (!m_strShareDevice.empty()) targets.push_back(ShareTarget{m_strShareDevice});
  m_share.SetTargets(targets);
}

void CameraDlg::OnLiveSmoothing() { m_live.smooth = true; }

void CameraDlg::OnSkinOnly() { m_live.skinOnly = m_checkSkinOnly.GetCheck() == BST_CHECKED; }

void CameraDlg::OnRecord() {
  if (m_btnRecord.GetWindowText() == "Record") {
    CRect area;
    m_videoArea.GetClientRect(&area);
    m_btnRecord.SetWindowText("Stop");
    m_writerSize = cv::Size(area.Width(), area.Height());
    StartRecordingFile();
    m_bNotOpenedReported = false;
    m_bRecording = true;
  } else {
    m_btnRecord.SetWindowText("Record");
    m_bRecording = false;
    const bool started = m_bRecordingStarted;
    std::string error;
    const Finished finished = FinishRecordingFile(&error);
    const std::string path = RecordingPath();
    // Whatever went wrong, the previous video, if there is one, is still there.
    if (started && finished == Finished::Empty) {
      std::string text = CameraFound() ? "Nothing was recorded, because no picture came from the camera."
                                       : "Nothing was recorded, because no camera was found.";
      if (::access(path.c_str(), F_OK) == 0) text += " " + path + " is as it was.";
      MessageBox(text);
      return;
    }
    if (started && finished == Finished::Failed) {
      MessageBox("The video could not be saved as " + path + ": " + error + ".");
      return;
    }
    const std::string folder = GetDocumentsFolder();
    if (OpenFolderInFileManager(folder)) {
      MessageBox("You video file is " + path +
                 " The file explorer which is include it has been opened!");
    } else {
      MessageBox("Your video file is " + path + ".");
    }
  }
}

void CameraDlg::StartRecordingFile() {
  // A recording left open (the window was closed while it ran) is replaced
  // by the new one, as its file would have been.
  DiscardRecordingFile();
  m_bRecordingStarted = true;
  m_nFramesWritten = 0;
  m_recordingStart = std::chrono::steady_clock::now();
  m_strRecordingError.clear();
  m_strRecordingTarget = ReplacementTarget(RecordingPath());
  // A file the writer cannot replace is found out now, so that nothing is
  // recorded in vain: the recording step reports "Not Opened".
  if (CheckReplaceable(m_strRecordingTarget, &m_strRecordingError)) {
    // The writer picks the container by the extension.
    const RecordingTemporary temp = CreateLockedTemporary(m_strRecordingTarget, &m_strRecordingError);
    m_strRecordingTemp = temp.path;
    m_nRecordingLock = temp.lockFd;
  }
  if (m_strRecordingTemp.empty()) return;
  m_writer.open(m_strRecordingTemp, cv::VideoWriter::fourcc('M', 'J', 'P', 'G'), kRecordingFps, m_writerSize,
                true);
  if (!m_writer.isOpened()) {
    DiscardRecordingFile();
    m_strRecordingError = "the video file could not be opened for writing";
  }
}

CameraDlg::Finished CameraDlg::FinishRecordingFile(std::string* error) {
  m_writer.release();
  m_bRecordingStarted = false;
  if (m_strRecordingTemp.empty()) {
    if (error) *error = m_strRecordingError;
    return Finished::Failed;
  }
  const std::string temp = m_strRecordingTemp;
  m_strRecordingTemp.clear();
  // Held until the file is in place or gone, so that a program starting
  // meanwhile does not take it for a recording cut off.
  struct Release {
    CameraDlg* dlg;
    ~Release() { dlg->ReleaseRecordingLock(); }
  } release{this};
  // A video without a frame would replace a good one with nothing.
  if (m_nFramesWritten == 0) {
    ::unlink(temp.c_str());
    return Finished::Empty;
  }
  std::string why;
  if (::access(temp.c_str(), F_OK) != 0) {
    why = "its folder was removed while it was recorded";
  } else if (IsCompleteAvi(temp, &why) && PutRecordingInPlace(temp, m_strRecordingTarget, &why)) {
    return Finished::Saved;
  }
  ::unlink(temp.c_str());
  if (error) *error = why;
  return Finished::Failed;
}

void CameraDlg::DiscardRecordingFile() {
  m_writer.release();
  if (!m_strRecordingTemp.empty()) ::unlink(m_strRecordingTemp.c_str());
  m_strRecordingTemp.clear();
  ReleaseRecordingLock();
}

void CameraDlg::ReleaseRecordingLock() {
  if (m_nRecordingLock >= 0) ::close(m_nRecordingLock);
  m_nRecordingLock = -1;
}

// The file plays at 20 frames per second, so it holds one frame for every
// 50 ms since "Record": when ticks fall behind (live smoothing of a large
// picture takes longer than a tick), the current frame fills each slot that
// passed, and the video keeps the pace of what happened.
void CameraDlg::RecordFrame() {
  if (m_writer.isOpened()) {
    const auto elapsed = std::chrono::steady_clock::now() - m_recordingStart;
    const long due = static_cast<long>(elapsed / std::chrono::milliseconds(kFramePeriodMs)) + 1;
    if (m_nFramesWritten >= due) return;
    // The file keeps the size it started with: a picture of another size
    // (the window resized, another camera chosen) is fitted inside it.
    const cv::Mat frame = FitInside(AsColour(m_matFrame), m_writerSize);
    for (; m_nFramesWritten < due; ++m_nFramesWritten) m_writer.write(frame);
    return;
  }
  if (m_bNotOpenedReported) return;
  m_bNotOpenedReported = true;
  MessageBox("Not Opened");
}
